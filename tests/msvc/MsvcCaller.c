/* A caller built as an MSVC program (clang-cl for i686-pc-windows-msvc or
   x86_64-pc-windows-msvc, linked by lld-link against tolvaric.lib, no C
   runtime at all): it loads a BMP through the C interface and writes its
   raster and column bands; on x86 each call is made from a stack that is
   4, 8 or 12 bytes off the 16-byte boundary that mingw's code takes for
   granted, as well as from an aligned one.
     msvc_caller IMAGE.bmp RASTER.bin COLUMN.bin
   Exit status 0 when every call gave what it should. */
#include <tolvaric/tolvaric.h>

#include "MsvcRuntime.h"

static void PrintNumber(unsigned long v) {
    char digits[16];
    int at = 15;
    digits[at] = 0;
    do {
        digits[--at] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    Print(digits + at);
}

/* ---- Calls from a chosen stack alignment ---- */

#if defined(_M_IX86)
static unsigned long g_espAtCall; /* the stack pointer at the call instruction */

/* Pushes the `n` arguments, lowering the stack by `pad` bytes first below a
   16-byte boundary, and calls `fn`; returns what it returns in eax. */
__declspec(naked) static size_t __cdecl CallPadded(unsigned long pad, const void* fn, unsigned long n,
                                                   const size_t* args) {
    __asm {
        push ebp
        mov ebp, esp
        push esi
        mov ecx, [ebp + 16]
        mov esi, [ebp + 20]
        and esp, 0xFFFFFFF0
        sub esp, [ebp + 8]
    more:
        test ecx, ecx
        jz ready
        dec ecx
        push dword ptr [esi + ecx * 4]
        jmp more
    ready:
        mov g_espAtCall, esp
        call dword ptr [ebp + 12]
        lea esp, [ebp - 4]
        pop esi
        pop ebp
        ret
    }
}

/* Calls `fn` with the stack pointer at `offset` past a 16-byte boundary at
   the call, so that the entry finds it at offset + 12 where mingw's code
   expects 12 (offset 0). */
static size_t CallAt(unsigned long offset, const void* fn, unsigned long n, const size_t* args) {
    const unsigned long pad = (64 - 4 * n - offset) % 16;
    const size_t result = CallPadded(pad, fn, n, args);
    Check(g_espAtCall % 16 == offset, "the stack is as chosen at the call");
    return result;
}
#else
/* x64 has one convention and keeps the stack 16-byte aligned for every
   caller, so the offset has nothing to choose: each call goes as it is, its
   arguments in full 8-byte slots (a callee reads a 4-byte long from the
   low half). Results are cast to their own type by the caller. */
typedef size_t(__cdecl* Call0)(void);
typedef size_t(__cdecl* Call1)(size_t);
typedef size_t(__cdecl* Call3)(size_t, size_t, size_t);
typedef size_t(__cdecl* Call4)(size_t, size_t, size_t, size_t);
typedef size_t(__cdecl* Call6)(size_t, size_t, size_t, size_t, size_t, size_t);
static size_t CallAt(unsigned long offset, const void* fn, unsigned long n, const size_t* args) {
    (void)offset;
    switch (n) {
    case 0: return ((Call0)fn)();
    case 1: return ((Call1)fn)(args[0]);
    case 3: return ((Call3)fn)(args[0], args[1], args[2]);
    case 4: return ((Call4)fn)(args[0], args[1], args[2], args[3]);
    case 6: return ((Call6)fn)(args[0], args[1], args[2], args[3], args[4], args[5]);
    }
    Check(0, "a call of a known number of arguments");
    return 0;
}
#endif

#define ARG(x) ((size_t)(x))

/* ---- The conversions ---- */

static int SameBands(const tolvaric_bands* a, const tolvaric_bands* b) {
    size_t i, la, lb, k;
    if (tolvaric_bands_count(a) != tolvaric_bands_count(b)) return 0;
    for (i = 0; i < tolvaric_bands_count(a); ++i) {
        const unsigned char* x = tolvaric_bands_at(a, i, &la);
        const unsigned char* y = tolvaric_bands_at(b, i, &lb);
        if (la != lb) return 0;
        for (k = 0; k < la; ++k)
            if (x[k] != y[k]) return 0;
    }
    return 1;
}

static void WriteBands(const char* path, const tolvaric_bands* bands) {
    HANDLE file = CreateFileA(path, 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    size_t i, length;
    unsigned long written;
    Check(file != (HANDLE)-1, "output file opens");
    if (file == (HANDLE)-1) return;
    for (i = 0; i < tolvaric_bands_count(bands); ++i) {
        const unsigned char* band = tolvaric_bands_at(bands, i, &length);
        Check(WriteFile(file, band, (unsigned long)length, &written, 0) && written == length, "bands written");
    }
    CloseHandle(file);
}

static int StartsWith(const char* text, const char* prefix) {
    while (*prefix)
        if (*text++ != *prefix++) return 0;
    return 1;
}

void __cdecl Start(void) {
    static const unsigned long offsets[] = {4, 8, 12, 0};
    const char* line = GetCommandLineA();
    const char* image;
    const char* rasterOut;
    const char* columnOut;
    tolvaric_bitmap* bitmap;
    tolvaric_bands* rasterRef;
    tolvaric_bands* columnRef;
    tolvaric_bands* bands;
    long extended = -1;
    unsigned long i, calls = 0;
    char text[8];
    tolvaric_font_record a, b;
    tolvaric_font* font;

    NextArgument(&line); /* the program */
    image = NextArgument(&line);
    rasterOut = NextArgument(&line);
    columnOut = NextArgument(&line);
    if (!image || !rasterOut || !columnOut) {
        Print("usage: msvc_caller IMAGE.bmp RASTER.bin COLUMN.bin\n");
        ExitProcess(2);
    }

    bitmap = (tolvaric_bitmap*)CallAt(4, tolvaric_bitmap_new, 0, 0);
    rasterRef = tolvaric_bands_new();
    columnRef = tolvaric_bands_new();
    bands = tolvaric_bands_new();
    Check(bitmap && rasterRef && columnRef && bands, "objects made");
    if (!bitmap || !rasterRef || !columnRef || !bands) ExitProcess(1);

    for (i = 0; i < sizeof offsets / sizeof offsets[0]; ++i) {
        const unsigned long o = offsets[i];
        size_t load[3], raster[4], column[6], stretch[4];
        load[0] = ARG(bitmap), load[1] = ARG(image), load[2] = ARG(&extended);
        raster[0] = ARG(bitmap), raster[1] = 24, raster[2] = ARG(-1L), raster[3] = ARG(bands);
        column[0] = ARG(bitmap), column[1] = 3, column[2] = 0, column[3] = 0, column[4] = ARG(-1L),
        column[5] = ARG(bands);
        stretch[0] = ARG(bitmap), stretch[1] = 2000000000, stretch[2] = 2000000000, stretch[3] = 0;

        Check((long)CallAt(o, tolvaric_bitmap_load_file, 3, load) == TOLVARIC_SUCCESS && extended == 0, "image loads");
        Check((long)CallAt(o, tolvaric_bitmap_width, 1, load) == 576, "width");
        Check((long)CallAt(o, tolvaric_bitmap_raster, 4, raster) == TOLVARIC_SUCCESS, "raster conversion");
        if (i == 0) {
            Check(tolvaric_bitmap_raster(bitmap, 24, -1, rasterRef) == TOLVARIC_SUCCESS, "raster, as the stack comes");
            WriteBands(rasterOut, bands);
        }
        Check(SameBands(bands, rasterRef), "the same raster bands from every stack");
        Check((long)CallAt(o, tolvaric_bitmap_column, 6, column) == TOLVARIC_SUCCESS, "column conversion");
        if (i == 0) {
            Check(tolvaric_bitmap_column(bitmap, 3, 0, 0, -1, columnRef) == TOLVARIC_SUCCESS,
                  "column, as the stack comes");
            WriteBands(columnOut, bands);
        }
        Check(SameBands(bands, columnRef), "the same column bands from every stack");
        /* A refusal, and exhausted memory, which an exception reports inside. */
        raster[1] = 0;
        Check((long)CallAt(o, tolvaric_bitmap_raster, 4, raster) == TOLVARIC_E_ILLEGAL, "rows 0 refused");
        Check((long)CallAt(o, tolvaric_bitmap_stretch, 4, stretch) == TOLVARIC_E_FAILURE, "huge stretch fails");
        calls += 6;
    }

    /* The helpers, and a struct of longs laid out as the DLL has it. */
    Check(StartsWith(tolvaric_result_text(TOLVARIC_E_ILLEGAL), "OPOS_E_ILLEGAL (106)"), "result text");
    Check(tolvaric_binary_encode(1, "\xAF", 1, text, sizeof text, 0) == 2 && text[0] == ':' && text[1] == '?',
          "nibble text");
    font = tolvaric_font_new();
    a.value[0] = 7, a.value[5] = -7;
    Check(tolvaric_font_set(font, &a, &a) == TOLVARIC_SUCCESS, "font set");
    Check(tolvaric_font_get(font, &b, &b) == TOLVARIC_SUCCESS && b.value[0] == 7 && b.value[5] == -7, "font get");
    tolvaric_font_free(font);
    Check(tolvaric_dots_to_map(1, 2, 203) == 8, "dots to twips");

    tolvaric_bands_free(bands);
    tolvaric_bands_free(columnRef);
    tolvaric_bands_free(rasterRef);
    tolvaric_bitmap_free(bitmap);

    Print("tolvaric ");
    Print(tolvaric_version());
    Print(": ");
    PrintNumber(calls);
#if defined(_M_IX86)
    Print(" calls from stacks 4, 8, 12 and 0 bytes off the boundary mingw expects; ");
#else
    Print(" calls (x64); ");
#endif
    PrintNumber((unsigned long)failures);
    Print(" failed\n");
    ExitProcess(failures ? 1 : 0);
}
