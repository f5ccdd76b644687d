/*
 * Builds a command around one shared --mode option, with the list of names serving the parser, the
 * usage line and the error text alike. The option's handler stores the parsed mode in the
 * settings, and a run function can call RequireMode() to insist on it.
 */
#include "BinaryModes.h"

#include <string>
#include <utility>

#include <tolvaric/PtrMisc.h>

namespace tool {
namespace {

const std::vector<Named> kBinaryModes = {{"none", OPOS_BC_NONE}, {"nibble", OPOS_BC_NIBBLE}, {"decimal", OPOS_BC_DECIMAL}};

}  // namespace

void RequireMode(const BinarySettings& settings, const Args& args) {
    // Negative means that the handler never stored a mode, as the settings start at -1.
    if (settings.mode < 0) args.Usage("--mode " + NameList(kBinaryModes) + " is needed");
}

Command BinaryCommand(const char* name, const char* summary, const char* usage, const char* about,
                      int (*run)(BinarySettings& settings, Args& args)) {
    CommandPlan<BinarySettings> plan;
    plan.name = name;
    plan.summary = summary;
    plan.usage = std::string("tolvaric ") + name + " --mode " + NameList(kBinaryModes) + " " + usage;
    plan.about = about;
    plan.options = {{"--mode", NameList(kBinaryModes), "the BinaryConversion mode",
                     [](BinarySettings& s, const Args& args, const std::string& v) {
                         s.mode = ParseNamed(args, v, "--mode", kBinaryModes);
                     }}};
    plan.statuses = {kExitOk, kExitUsage, kExitNoFile, kExitRefused, kExitOutput};
    plan.run = run;
    return MakeCommand(std::move(plan));
}

}  // namespace tool
