#include "BinaryModes.h"

#include <string>
#include <utility>

#include <tolvaric/PtrMisc.h>

namespace tool {
namespace {

const std::vector<Named> kBinaryModes = {{"none", OPOS_BC_NONE}, {"nibble", OPOS_BC_NIBBLE}, {"decimal", OPOS_BC_DECIMAL}};

}  // namespace

void RequireMode(const BinarySettings& settings, const Args& args) {
    if (settings.mode < 0) args.Usage("--mode " + NameList(kBinaryModes) + " is needed");
}

Command BinaryCommand(const char* name, const char* summary, const char* usage, const char* about,
                      int (*run)(BinarySettings& settings, Args& args)) {
    CommandSpec<BinarySettings> spec;
    spec.name = name;
    spec.summary = summary;
    spec.usage = std::string("tolvaric ") + name + " --mode " + NameList(kBinaryModes) + " " + usage;
    spec.about = about;
    spec.options = {{"--mode", NameList(kBinaryModes), "the BinaryConversion mode",
                     [](BinarySettings& s, const Args& args, const std::string& v) {
                         s.mode = ParseNamed(args, v, "--mode", kBinaryModes);
                     }}};
    spec.statuses = {kExitOk, kExitUsage, kExitNoFile, kExitRefused, kExitOutput};
    spec.run = run;
    return MakeCommand(std::move(spec));
}

}  // namespace tool
