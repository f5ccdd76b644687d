// list: split a comma-separated list of numbers.
#include <string>
#include <vector>

#include <tolvaric/PtrMisc.h>

#include "../Command.h"
#include "../Output.h"

namespace tool {
namespace {

// haveText is separate from text because an empty TEXT is a list that can be given, and must
// differ from no argument at all.
struct ListSettings {
    bool haveText = false;
    std::string text;
};

int Run(ListSettings& s, Args& args) {
    if (!s.haveText) args.Usage("no TEXT given");
    const CString list(s.text.data(), static_cast<int>(s.text.size()));
    // Ask for the size first, then fill an array of that size.
    const long needed = CPtrMisc::SepalateList(list, 0, nullptr);
    // The count becomes the array's size, so a value below 1 is stopped here; a negative one would
    // turn into a huge size_t.
    if (needed < 1) Fail(kExitInternal, "the list parser asked for " + std::to_string(needed) + " values");
    std::vector<long> values(static_cast<size_t>(needed), 0);
    // The second call must get the same list and the count from the first, which is the room that
    // values has.
    CPtrMisc::SepalateList(list, needed, values.data());
    std::string out;
    // The array's last slot is not printed: with needed at 4 the lines are values[0] to values[2],
    // and with 1 there are none.
    for (long i = 0; i + 1 < needed; ++i) out += std::to_string(values[static_cast<size_t>(i)]) + "\n";
    WriteOutputs({{"-", out}});
    return kExitOk;
}

}  // namespace

const Command& ListCommand() {
    static const Command command = MakeCommand<ListSettings>({
        "list",
        "split a comma-separated list of numbers",
        "tolvaric list TEXT",
        "Splits a comma-separated list of numbers and prints one value a line. Each\n"
        "entry counts as the C library's atol reads it: an entry without digits is 0.\n",
        {},
        [](ListSettings& s, const Args& args) {
            if (s.haveText) args.Unknown();
            s.text = args.Current();
            s.haveText = true;
        },
        "",
        {kExitOk, kExitUsage, kExitOutput},
        Run,
    });
    return command;
}

}  // namespace tool
