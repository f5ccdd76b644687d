/*
 * Builds a command that converts one VALUE between dots and the units of a map mode, in the way
 * its MapDirection says. The option and positional handlers fill a MapSettings in whatever order
 * the arguments come. Run therefore checks only afterwards that they are complete and in range,
 * then calls the direction's convert and writes the number.
 */
#include "Mapping.h"

#include <string>
#include <vector>

#include <tolvaric/Diagnostics.h>
#include <tolvaric/PtrMisc.h>

#include "Output.h"

namespace tool {
namespace {

// One table for parsing --mode, for the help text and for naming the mode in messages.
const std::vector<Named> kMapModes = {
    {"dots", PTR_MM_DOTS}, {"twips", PTR_MM_TWIPS}, {"english", PTR_MM_ENGLISH}, {"metric", PTR_MM_METRIC}};

// The flags tell a value that was not given from a real 0, which is a valid VALUE.
struct MapSettings {
    bool haveValue = false, haveMode = false, haveDpi = false;
    long value = 0, mode = 0, dpi = 0;
};

int Run(const MapDirection& direction, MapSettings& s, Args& args) {
    if (!s.haveValue) args.Usage("no VALUE given");
    if (!s.haveMode) args.Usage("--mode " + NameList(kMapModes) + " is needed");
    if (s.mode != PTR_MM_DOTS && !s.haveDpi) {
        std::string name;
        for (const Named& n : kMapModes)
            if (n.value == s.mode) name = n.name;
        args.Usage("--dpi N is needed for --mode " + name);
    }
    // The library counts in 32 bits: refuse what would not fit.
    if (s.mode != PTR_MM_DOTS) {
        // Computed in long long because long has only 32 bits on some platforms. With --dpi 1000
        // as the factor, a VALUE of 3000000 gives 3000000000, above 2147483647, and is refused.
        const long long factor = direction.toMap ? tolvaric::diagnostics::UnitsPerInch(s.mode) : s.dpi;
        const long long product = static_cast<long long>(s.value) * factor;
        if (product > 2147483647ll || product < -2147483648ll)
            args.Usage("VALUE " + std::to_string(s.value) + " times " + std::to_string(factor) +
                       " does not fit in 32 bits");
    }
    const long result = direction.convert(s.value, s.mode, s.dpi);
    WriteOutputs({{"-", std::to_string(result) + "\n"}});
    return kExitOk;
}

}  // namespace

Command MappingCommand(const MapDirection& direction) {
    CommandPlan<MapSettings> plan;
    plan.name = direction.name;
    plan.summary = direction.summary;
    plan.usage = std::string("tolvaric ") + direction.name + " VALUE --mode " + NameList(kMapModes) + " --dpi N";
    plan.about = direction.about;
    plan.options = {
        {"--mode", NameList(kMapModes), "the map mode of the units",
         [](MapSettings& s, const Args& args, const std::string& v) {
             s.mode = ParseNamed(args, v, "--mode", kMapModes);
             s.haveMode = true;
         }},
        {"--dpi", "N", "the printer's resolution in dots per inch (not needed for dots)",
         [](MapSettings& s, const Args& args, const std::string& v) {
             // The lower bound of 1 keeps a zero or negative resolution out of the conversion.
             s.dpi = ParseLong(args, v, "--dpi", 1, 1000000);
             s.haveDpi = true;
         }},
    };
    plan.positional = [](MapSettings& s, const Args& args) {
        if (s.haveValue) args.Unknown();
        // The minimum is written as a difference because 2147483648 does not fit a 32-bit int. A
        // second VALUE was already turned away above.
        s.value = ParseLong(args, args.Current(), "VALUE", -2147483647 - 1, 2147483647);
        s.haveValue = true;
    };
    plan.statuses = {kExitOk, kExitUsage, kExitOutput};
    // Captures direction by copy, since the plan runs after this function has returned and a
    // reference could dangle by then.
    plan.run = [direction](MapSettings& s, Args& args) { return Run(direction, s, args); };
    return MakeCommand(std::move(plan));
}

}  // namespace tool
