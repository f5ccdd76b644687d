/*
 * Leaves the standard streams as they are, and asks isatty about standard output.
 */
#include <unistd.h>

#include "../Console.h"

namespace tool {

void UseBinaryStdio() {}
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace tool
