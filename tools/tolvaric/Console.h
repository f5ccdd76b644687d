// What the tool needs from the console that standard C++ does not give.
#ifndef TOLVARIC_TOOL_CONSOLE_H
#define TOLVARIC_TOOL_CONSOLE_H

namespace tool {

// Standard input and output carry bytes, not text (no newline translation).
void UseBinaryStdio();
bool StdoutIsTerminal();

}  // namespace tool

#endif
