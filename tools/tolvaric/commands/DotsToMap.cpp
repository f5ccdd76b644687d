// dots-to-map: a length in printer dots to map-mode units.
#include <tolvaric/PtrMisc.h>

#include "../Mapping.h"

namespace tool {

const Command& DotsToMapCommand() {
    static const Command command = MappingCommand({
        "dots-to-map",
        "a length in dots to map-mode units",
        "Converts a length in printer dots into map-mode units (twips are 1/1440 inch,\n"
        "english 0.001 inch, metric 0.01 mm), rounding up; N is the printer's\n"
        "resolution in dots per inch (not needed for dots).\n",
        true,
        CPtrMisc::DotToMap,
    });
    return command;
}

}  // namespace tool
