// decode: BinaryConversion text on standard input back to bytes.
#include <climits>
#include <string>

#include <tolvaric/PtrMisc.h>

#include "../BinaryModes.h"
#include "../Output.h"

namespace tool {
namespace {

// Input is checked, converted and only then written, so a refusal leaves standard output empty.
int Run(BinarySettings& s, Args& args) {
    RequireMode(s, args);
    std::string text = ReadStdin();
    if (text.size() > static_cast<size_t>(INT_MAX))
        Fail(kExitRefused, "standard input: " + std::to_string(text.size()) + " bytes, too long to decode");
    // A shell's echo or a text editor ends the text with a line end.
    if (s.mode != OPOS_BC_NONE) {
        // The line feed goes first so that a CR LF pair is removed whole. One line end at most is
        // taken; a second one stays and is left for the conversion to judge.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    CString data;
    const long result = CPtrMisc::ConvertToBinary(s.mode, text.data(), static_cast<long>(text.size()), data);
    if (result != OPOS_SUCCESS) {
        // Characters that make one byte: two in nibble text, three in decimal. Seven nibble
        // characters leave a remainder of 1, so the message blames the length; with eight it
        // blames the characters.
        const size_t group = s.mode == OPOS_BC_NIBBLE ? 2 : 3;
        std::string why;
        if (text.size() % group != 0)
            why = "the length " + std::to_string(text.size()) + " is not a multiple of " + std::to_string(group);
        else
            why = std::string("not valid ") + (s.mode == OPOS_BC_NIBBLE ? "nibble text (characters 0x30 to 0x3F)"
                                                                          : "decimal text (groups of three, 000 to 255)");
        Fail(kExitRefused, "standard input: " + why + " " + DescribeOutcome(result, 0));
    }
    // The length is passed along because decoded data may hold zero bytes, which would end a plain
    // C string early.
    WriteOutputs({{"-", std::string(data.GetString(), static_cast<size_t>(data.GetLength()))}});
    return kExitOk;
}

}  // namespace

const Command& DecodeCommand() {
    static const Command command = BinaryCommand(
        "decode", "BinaryConversion text on standard input to bytes", "< TEXT > DATA",
        "Turns BinaryConversion text on standard input back into bytes. In the nibble\n"
        "and decimal modes a line end at the end of the input is ignored. Nothing is\n"
        "written when the text is not valid.\n",
        Run);
    return command;
}

}  // namespace tool
