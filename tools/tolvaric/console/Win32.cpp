/*
 * Sets standard input and output to binary, so that 0A and 1A bytes pass unchanged, and tells
 * whether output is a terminal.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "../Console.h"

namespace tool {

void UseBinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace tool
