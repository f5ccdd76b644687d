// map-to-dots: a length in map-mode units to printer dots.
#include <tolvaric/PtrMisc.h>

#include "../Mapping.h"

namespace tool {

const Command& MapToDotsCommand() {
    static const Command command = MappingCommand({
        "map-to-dots",
        "a length in map-mode units to dots",
        "Converts a length in map-mode units into printer dots, rounding toward zero;\n"
        "a value that is not 0 gives at least one dot.\n",
        false,
        CPtrMisc::MapToDot,
    });
    return command;
}

}  // namespace tool
