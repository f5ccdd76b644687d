/* What both MSVC-ABI callers need without a C runtime or SDK headers: the
   few system calls, the helpers the compiler may call, printing, checks
   and the command line's arguments. Each caller is one source file that
   includes this once. */
#ifndef TOLVARIC_TESTS_MSVCRUNTIME_H
#define TOLVARIC_TESTS_MSVCRUNTIME_H

#include <stddef.h>

typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long length,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) HANDLE __stdcall CreateFileA(const char* name, unsigned long access, unsigned long share,
                                                   void* security, unsigned long disposition,
                                                   unsigned long flags, HANDLE model);
__declspec(dllimport) int __stdcall CloseHandle(HANDLE handle);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

/* The stores are volatile so that the loops do not turn back into calls of
   themselves. */
int _fltused;
void* __cdecl memcpy(void* to, const void* from, size_t n) {
    volatile unsigned char* t = (volatile unsigned char*)to;
    const unsigned char* f = (const unsigned char*)from;
    while (n--) *t++ = *f++;
    return to;
}
void* __cdecl memset(void* to, int value, size_t n) {
    volatile unsigned char* t = (volatile unsigned char*)to;
    while (n--) *t++ = (unsigned char)value;
    return to;
}

static int failures;

static void Print(const char* text) {
    unsigned long written, n = 0;
    while (text[n]) ++n;
    WriteFile(GetStdHandle((unsigned long)-11), text, n, &written, 0);
}

static void Check(int ok, const char* what) {
    if (ok) return;
    ++failures;
    Print("check failed: ");
    Print(what);
    Print("\n");
}

/* The next argument of the command line, quotes taken off; 0 past the last.
   It stays valid for the next three calls. */
static const char* NextArgument(const char** line) {
    static char buffers[4][1024];
    static int next;
    char* out = buffers[next++ % 4];
    const char* p = *line;
    int quoted = 0, n = 0;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return 0;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
        if (*p == '"') quoted = !quoted;
        else if (n < 1023) out[n++] = *p;
        ++p;
    }
    out[n] = 0;
    *line = p;
    return out;
}

#endif
