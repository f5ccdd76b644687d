// The subcommands; each reads its own arguments and returns the exit status,
// or throws a Failure.
#ifndef TOLVARIC_TOOL_COMMANDS_H
#define TOLVARIC_TOOL_COMMANDS_H

namespace tool {

class Args;

int RunInfo(Args& args);
int RunRaster(Args& args);
int RunColumn(Args& args);
int RunEncode(Args& args);
int RunDecode(Args& args);
int RunDotsToMap(Args& args);
int RunMapToDots(Args& args);
int RunList(Args& args);

}  // namespace tool

#endif
