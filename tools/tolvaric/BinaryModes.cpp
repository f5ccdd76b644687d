#include "BinaryModes.h"

#include <tolvaric/PtrMisc.h>

namespace tool {
namespace {

const std::vector<Named> kBinaryModes = {{"none", OPOS_BC_NONE}, {"nibble", OPOS_BC_NIBBLE}, {"decimal", OPOS_BC_DECIMAL}};

}  // namespace

Option<BinarySettings> BinaryModeOption() {
    return {"--mode", NameList(kBinaryModes), "the BinaryConversion mode",
            [](BinarySettings& s, const Args& args, const std::string& v) {
                s.mode = ParseNamed(args, v, "--mode", kBinaryModes);
            }};
}

void RequireMode(const BinarySettings& settings, const Args& args) {
    if (settings.mode < 0) args.Usage("--mode " + NameList(kBinaryModes) + " is needed");
}

}  // namespace tool
