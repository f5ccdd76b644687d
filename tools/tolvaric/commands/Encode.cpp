// encode: bytes on standard input to BinaryConversion text.
#include <climits>
#include <string>

#include <tolvaric/PtrMisc.h>

#include "../BinaryModes.h"
#include "../Output.h"

namespace tool {
namespace {

// The longest input whose encoded form still fits a byte string.
constexpr size_t kMaxBinaryInput = INT_MAX / 3;

int Run(BinarySettings& s, Args& args) {
    RequireMode(s, args);
    const std::string data = ReadStdin();
    // Decimal is the longest form at three characters a byte, and its limit is applied in each
    // mode. With a 32-bit int that is 715827882 bytes, which become 2147483646 characters, one
    // below INT_MAX.
    if (data.size() > kMaxBinaryInput)
        Fail(kExitRefused, "standard input: " + std::to_string(data.size()) + " bytes, more than the " +
                               std::to_string(kMaxBinaryInput) + " that can be encoded");
    CString text;
    CPtrMisc::ConvertToASCII(s.mode, data.data(), static_cast<long>(data.size()), text);
    // Built with its length, since mode none copies the input and a zero byte in it must not cut
    // the output short.
    WriteOutputs({{"-", std::string(text.GetString(), static_cast<size_t>(text.GetLength()))}});
    return kExitOk;
}

}  // namespace

const Command& EncodeCommand() {
    static const Command command = BinaryCommand(
        "encode", "bytes on standard input to BinaryConversion text", "< DATA > TEXT",
        "Writes standard input as BinaryConversion text: none copies the bytes,\n"
        "nibble writes two characters 0x30 to 0x3F a byte, decimal three digits a byte.\n"
        "No newline is added.\n",
        Run);
    return command;
}

}  // namespace tool
