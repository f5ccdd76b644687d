// encode, decode, dots-to-map, map-to-dots and list: the printer-service
// helpers, one call each.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <tolvaric/PtrMisc.h>

#include "Args.h"
#include "Commands.h"
#include "Failure.h"
#include "Output.h"

namespace tool {
namespace {

// Looks only at the argument that Next has just fetched. The callers test this before their own
// options and return at once on true, so whatever follows --help goes unchecked.
bool WantsHelp(Args& args, const char* help) {
    if (args.IsFlag("--help") || args.IsFlag("-h")) {
        std::fputs(help, stdout);
        return true;
    }
    return false;
}

struct Named {
    const char* name;
    long value;
};

// Matches exactly, case included. The list for the message grows while names are passed over, so
// after the loop it holds all of them, such as "none, nibble, decimal" for the binary modes. No
// return follows the last call: this relies on Usage not coming back.
long ParseNamed(const Args& args, const std::string& text, const char* option, const std::vector<Named>& names) {
    std::string list;
    for (const Named& n : names) {
        if (text == n.name) return n.value;
        list += (list.empty() ? "" : ", ") + std::string(n.name);
    }
    args.Usage(std::string(option) + " must be one of " + list + ", not '" + text + "'");
}

const std::vector<Named> kBinaryModes = {{"none", OPOS_BC_NONE}, {"nibble", OPOS_BC_NIBBLE}, {"decimal", OPOS_BC_DECIMAL}};

const char kEncodeHelp[] =
    "usage: tolvaric encode --mode none|nibble|decimal < DATA > TEXT\n"
    "\n"
    "Writes standard input as BinaryConversion text: none copies the bytes,\n"
    "nibble writes two characters 0x30 to 0x3F a byte, decimal three digits a byte.\n"
    "No newline is added.\n"
    "\n"
    "Exit status: 0 done, 2 usage error, 4 input too large.\n";

const char kDecodeHelp[] =
    "usage: tolvaric decode --mode none|nibble|decimal < TEXT > DATA\n"
    "\n"
    "Turns BinaryConversion text on standard input back into bytes. In the nibble\n"
    "and decimal modes a line end at the end of the input is ignored. Nothing is\n"
    "written when the text is not valid.\n"
    "\n"
    "Exit status: 0 done, 2 usage error, 4 text refused.\n";

// The longest input whose encoded form still fits a byte string.
constexpr size_t kMaxBinaryInput = INT_MAX / 3;

// Reads the arguments that encode and decode share. The caller has to test helpShown before using
// the result, because the 0 returned after printing the help is only a filler. The start value -1
// means "not given", so no mode constant may be negative. When --mode is given twice, the last one
// counts.
long ParseBinaryMode(Args& args, const char* help, bool& helpShown) {
    long mode = -1;
    helpShown = false;
    while (args.Next()) {
        if (WantsHelp(args, help)) {
            helpShown = true;
            return 0;
        }
        if (args.Is("--mode")) mode = ParseNamed(args, args.Value(), "--mode", kBinaryModes);
        else args.Unknown();
    }
    if (mode < 0) args.Usage("--mode none|nibble|decimal is needed");
    return mode;
}

// The order matters: RunMapping finds a mode's name at index mode - 1, so metric, constant 4, has
// to be the fourth entry.
const std::vector<Named> kMapModes = {
    {"dots", PTR_MM_DOTS}, {"twips", PTR_MM_TWIPS}, {"english", PTR_MM_ENGLISH}, {"metric", PTR_MM_METRIC}};

const char kDotsToMapHelp[] =
    "usage: tolvaric dots-to-map VALUE --mode dots|twips|english|metric --dpi N\n"
    "\n"
    "Converts a length in printer dots into map-mode units (twips are 1/1440 inch,\n"
    "english 0.001 inch, metric 0.01 mm), rounding up; N is the printer's\n"
    "resolution in dots per inch (not needed for dots).\n"
    "\n"
    "Exit status: 0 done, 2 usage error.\n";

const char kMapToDotsHelp[] =
    "usage: tolvaric map-to-dots VALUE --mode dots|twips|english|metric --dpi N\n"
    "\n"
    "Converts a length in map-mode units into printer dots, rounding toward zero;\n"
    "a value that is not 0 gives at least one dot.\n"
    "\n"
    "Exit status: 0 done, 2 usage error.\n";

// Serves both directions. The have-flags are kept apart from the values because 0 is a valid VALUE
// and cannot stand for a missing one. Checks that involve several arguments wait until the loop is
// over, so the arguments may come in any order.
int RunMapping(Args& args, bool toMap) {
    const char* help = toMap ? kDotsToMapHelp : kMapToDotsHelp;
    bool haveValue = false, haveMode = false, haveDpi = false;
    long value = 0, mode = 0, dpi = 0;
    while (args.Next()) {
        if (WantsHelp(args, help)) return kExitOk;
        if (args.IsPositional()) {
            if (haveValue) args.Unknown();
            value = ParseLong(args, args.Current(), "VALUE", -2147483647 - 1, 2147483647);
            haveValue = true;
        } else if (args.Is("--mode")) {
            mode = ParseNamed(args, args.Value(), "--mode", kMapModes);
            haveMode = true;
        } else if (args.Is("--dpi")) {
            dpi = ParseLong(args, args.Value(), "--dpi", 1, 1000000);
            haveDpi = true;
        } else {
            args.Unknown();
        }
    }
    if (!haveValue) args.Usage("no VALUE given");
    if (!haveMode) args.Usage("--mode dots|twips|english|metric is needed");
    if (mode != PTR_MM_DOTS && !haveDpi) args.Usage("--dpi N is needed for --mode " + std::string(kMapModes[static_cast<size_t>(mode - 1)].name));
    // The library counts in 32 bits: refuse what would not fit.
    const long long perInch[] = {0, 0, 1440, 1000, 2540};
    if (mode != PTR_MM_DOTS) {
        // The check uses the number VALUE is multiplied by: units per inch towards the map, dots
        // per inch towards dots. perInch is indexed by the mode constant; places 0 and 1 are
        // filler, since dots mode skips this block. For twips, 1000000 dots give 1440000000, which
        // fits, while 1500000 give 2160000000 and are refused.
        const long long factor = toMap ? perInch[mode] : dpi;
        const long long product = static_cast<long long>(value) * factor;
        if (product > 2147483647ll || product < -2147483648ll)
            args.Usage("VALUE " + std::to_string(value) + " times " + std::to_string(factor) +
                       " does not fit in 32 bits");
    }
    const long result = toMap ? CPtrMisc::DotToMap(value, mode, dpi) : CPtrMisc::MapToDot(value, mode, dpi);
    WriteOutputs({{"-", std::to_string(result) + "\n"}});
    return kExitOk;
}

const char kListHelp[] =
    "usage: tolvaric list TEXT\n"
    "\n"
    "Splits a comma-separated list of numbers and prints one value a line. Each\n"
    "entry counts as the C library's atol reads it: an entry without digits is 0.\n"
    "\n"
    "Exit status: 0 done, 2 usage error.\n";

}  // namespace

// The arguments are settled before standard input is read, so a usage error or --help does not
// wait for data.
int RunEncode(Args& args) {
    bool help = false;
    const long mode = ParseBinaryMode(args, kEncodeHelp, help);
    if (help) return kExitOk;
    const std::string data = ReadStdin();
    // One limit holds for all three modes and follows from the longest form, decimal: 715827882
    // bytes become 2147483646 characters, one short of INT_MAX.
    if (data.size() > kMaxBinaryInput)
        Fail(kExitRefused, "standard input: " + std::to_string(data.size()) + " bytes, more than the " +
                               std::to_string(kMaxBinaryInput) + " that can be encoded");
    CString text;
    CPtrMisc::ConvertToASCII(mode, data.data(), static_cast<long>(data.size()), text);
    // Taken by length, not as a C string, because in mode none the text may hold zero bytes.
    WriteOutputs({{"-", std::string(text.GetString(), static_cast<size_t>(text.GetLength()))}});
    return kExitOk;
}

int RunDecode(Args& args) {
    bool help = false;
    const long mode = ParseBinaryMode(args, kDecodeHelp, help);
    if (help) return kExitOk;
    std::string text = ReadStdin();
    if (text.size() > static_cast<size_t>(INT_MAX))
        Fail(kExitRefused, "standard input: " + std::to_string(text.size()) + " bytes, too long to decode");
    // A shell's echo or a text editor ends the text with a line end.
    if (mode != OPOS_BC_NONE) {
        // Only one line end goes, newline first, so that a CR LF pair is removed whole. Further
        // line ends stay in the text for the converter to judge. Mode none is exempt since each
        // byte there is data.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    CString data;
    const long result = CPtrMisc::ConvertToBinary(mode, text.data(), static_cast<long>(text.size()), data);
    if (result != OPOS_SUCCESS) {
        // How many characters stand for one byte, used only to word the failure: five characters
        // of decimal text leave a remainder of 2, so the length is blamed; six with a bad group
        // are called invalid text.
        const size_t group = mode == OPOS_BC_NIBBLE ? 2 : 3;
        std::string why;
        if (text.size() % group != 0)
            why = "the length " + std::to_string(text.size()) + " is not a multiple of " + std::to_string(group);
        else
            why = std::string("not valid ") + (mode == OPOS_BC_NIBBLE ? "nibble text (characters 0x30 to 0x3F)"
                                                                        : "decimal text (groups of three, 000 to 255)");
        Fail(kExitRefused, "standard input: " + why + " " + DescribeOutcome(result, 0));
    }
    WriteOutputs({{"-", std::string(data.GetString(), static_cast<size_t>(data.GetLength()))}});
    return kExitOk;
}

int RunDotsToMap(Args& args) { return RunMapping(args, true); }
int RunMapToDots(Args& args) { return RunMapping(args, false); }

int RunList(Args& args) {
    bool haveText = false;
    std::string text;
    while (args.Next()) {
        if (WantsHelp(args, kListHelp)) return kExitOk;
        if (!args.IsPositional() || haveText) args.Unknown();
        text = args.Current();
        haveText = true;
    }
    if (!haveText) args.Usage("no TEXT given");
    const CString list(text.data(), static_cast<int>(text.size()));
    // Ask for the size first, then fill an array of that size.
    const long needed = CPtrMisc::SepalateList(list, 0, nullptr);
    // Checked before the cast below, which would turn a negative count into a huge size.
    if (needed < 1) Fail(kExitInternal, "the list parser asked for " + std::to_string(needed) + " values");
    std::vector<long> values(static_cast<size_t>(needed), 0);
    CPtrMisc::SepalateList(list, needed, values.data());
    std::string out;
    // The count asked for is one more than the values printed: needed = 4 gives three lines,
    // needed = 1 gives empty output.
    for (long i = 0; i + 1 < needed; ++i) out += std::to_string(values[static_cast<size_t>(i)]) + "\n";
    WriteOutputs({{"-", out}});
    return kExitOk;
}

}  // namespace tool
