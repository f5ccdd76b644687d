/* A caller of the picture library's C entries built as an MSVC program
   (clang-cl for x86 or x64, lld-link, tolvaric_image.lib, no C runtime):
   it prepares a BMP with every option set (the options struct, doubles
   included, must lay out as the DLL has it) and a PNG through the system's
   decoder, and writes both BMPs for comparison with the committed ones.
     msvc_image_caller PHOTO.bmp PHOTO-OUT.bmp PICTURE.png PICTURE-OUT.bmp
   Exit status 0 when every call gave what it should. */
#include <tolvaric/tolvaric_image.h>

#include "MsvcRuntime.h"

/* Big enough for both pictures' BMPs; a larger one is a failure. */
static unsigned char g_bmp[1 << 20];

static void WriteHeld(const tolvaric_image* image, const char* path) {
    const size_t size = tolvaric_image_bmp(image, 0, 0);
    HANDLE file;
    unsigned long written;
    Check(size > 62 && size <= sizeof g_bmp, "a BMP is held, of a size the buffer takes");
    if (size <= 62 || size > sizeof g_bmp) return;
    g_bmp[0] = 0;
    Check(tolvaric_image_bmp(image, g_bmp, size - 1) == size && g_bmp[0] == 0, "too small a buffer gets nothing");
    Check(tolvaric_image_bmp(image, g_bmp, size) == size && g_bmp[0] == 'B' && g_bmp[1] == 'M', "the BMP copied");
    file = CreateFileA(path, 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    Check(file != (HANDLE)-1, "output file opens");
    if (file == (HANDLE)-1) return;
    Check(WriteFile(file, g_bmp, (unsigned long)size, &written, 0) && written == size, "BMP written");
    CloseHandle(file);
}

void __cdecl Start(void) {
    const char* line = GetCommandLineA();
    const char* photo;
    const char* photoOut;
    const char* picture;
    const char* pictureOut;
    tolvaric_image* image;
    tolvaric_image_options options;

    NextArgument(&line); /* the program */
    photo = NextArgument(&line);
    photoOut = NextArgument(&line);
    picture = NextArgument(&line);
    pictureOut = NextArgument(&line);
    if (!photo || !photoOut || !picture || !pictureOut) {
        Print("usage: msvc_image_caller PHOTO.bmp PHOTO-OUT.bmp PICTURE.png PICTURE-OUT.bmp\n");
        ExitProcess(2);
    }
    image = tolvaric_image_new();
    Check(image != 0, "object made");
    if (!image) ExitProcess(1);

    /* The defaults as the DLL writes them: every field after the doubles too. */
    memset(&options, 0xA5, sizeof options);
    tolvaric_image_options_init(&options);
    Check(options.background == 0xFFFFFF && options.rotate == 0 && options.width == 0 && options.paper_width == 0,
          "defaults before the doubles");
    Check(options.brightness == 0.0 && options.contrast == 1.0 && options.gamma == 1.0, "default doubles");
    Check(options.dither == TOLVARIC_IMAGE_DITHER_AUTO && options.threshold == 128 &&
              options.serpentine == 0 && options.two_colour == 0 && options.ink == 0xFF0000 &&
              options.pixel_cap == 100000000UL && options.dpi == 203,
          "defaults after the doubles");

    options.paper_width = tolvaric_image_paper_width(58, 203);
    Check(options.paper_width == 384, "58 mm at 203 dpi");
    options.width = 200;
    options.align = TOLVARIC_IMAGE_ALIGN_RIGHT;
    options.gamma = 1.5;
    options.dither = TOLVARIC_IMAGE_DITHER_ATKINSON;
    options.serpentine = 1;
    Check(tolvaric_image_prepare_file(image, photo, &options) == TOLVARIC_IMAGE_OK, "photo prepared");
    WriteHeld(image, photoOut);

    tolvaric_image_options_init(&options);
    options.dither = TOLVARIC_IMAGE_DITHER_THRESHOLD;
    Check(tolvaric_image_prepare_file(image, picture, &options) == TOLVARIC_IMAGE_OK, "PNG prepared");
    WriteHeld(image, pictureOut);

    /* Refusals keep what is held, and say why. */
    options.gamma = 20.0;
    Check(tolvaric_image_prepare_file(image, picture, &options) == TOLVARIC_IMAGE_E_BAD_OPTION, "gamma 20 refused");
    Check(tolvaric_image_prepare_memory(image, "not a picture", 13, 0) == TOLVARIC_IMAGE_E_NOT_A_PICTURE,
          "not a picture");
    Check(tolvaric_image_prepare_memory(0, "x", 1, 0) == TOLVARIC_IMAGE_E_BAD_OPTION, "a null object refused");
    Check(tolvaric_image_bmp(image, 0, 0) > 62, "the last BMP kept");
    Check(tolvaric_image_error_text(TOLVARIC_IMAGE_E_BAD_OPTION)[0] != 0, "error text");
    tolvaric_image_free(image);
    tolvaric_image_free(0);

    Print(failures ? "picture entries: some checks failed\n" : "picture entries: every check held\n");
    ExitProcess(failures ? 1 : 0);
}
