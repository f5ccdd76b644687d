// dots-to-map and map-to-dots: a length between printer dots and map-mode
// units. The two commands share all of this and differ only through their
// MapDirection.
#ifndef TOLVARIC_TOOL_MAPPING_H
#define TOLVARIC_TOOL_MAPPING_H

#include "Command.h"

namespace tool {

struct MapDirection {
    const char* name;
    const char* summary;
    const char* about;
    bool toMap;  // dots to units; otherwise units to dots
    long (*convert)(long value, long mapMode, long dotsPerInch);
};

Command MappingCommand(const MapDirection& direction);

}  // namespace tool

#endif
