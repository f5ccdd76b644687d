/* The picture library's C interface from C (built as C89 with -pedantic):
   every entry, defaults, bad arguments, the size query, a file name that is
   not ASCII, and a prepared BMP that keeps its bytes when a later call
   fails. Exits 0 when all hold. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tolvaric/tolvaric.h"
#include "tolvaric/tolvaric_image.h"

#if defined(_WIN32)
#include <windows.h>
#endif

/* Drives the picture library through its C interface with one image object, which main creates and
   lends to the helpers, so a call meets the state left by those before it. A failed CHECK only
   adds to the counter declared here, and main turns that counter into the exit code. Order
   matters: size comparisons refer to the last prepare that succeeded, and TestJob needs an object
   that has not held a job yet. One options struct in main is likewise changed step by step, so a
   setting stays in force until a later block resets it. */
static int failures = 0;

/* The do/while makes the macro a single statement, and the condition is evaluated once, so calls
   with side effects can stand inside it. It never leaves the function: code that cannot go on
   after a failure needs its own test and return. */
#define CHECK(cond)                                                    \
    do {                                                               \
        if (!(cond)) {                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                \
        }                                                              \
    } while (0)

/* Writes `bytes` to the file of the UTF-8 name `path`; 0 when it cannot. */
static int WriteNamed(const char* path, const unsigned char* bytes, size_t length) {
    FILE* f;
    int ok;
#if defined(_WIN32)
    wchar_t wide[1024];
    /* The length -1 converts the terminating zero too. The result is 0 for invalid UTF-8 and for a
       name that does not fit in 1024 wide characters, so `wide` is used only when it is complete. */
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 1024) == 0) return 0;
    f = _wfopen(wide, L"wb");
#else
    f = fopen(path, "wb");
#endif
    if (!f) return 0;
    ok = fwrite(bytes, 1, length, f) == length;
    /* fclose stands first so that the file is closed even after a short write. Its result counts
       as well, because buffered bytes may reach the disk only then. */
    return fclose(f) == 0 && ok;
}

/* The picture under a UTF-8 name with letters of three scripts,
   "Löwe-ü-日本-c.png", prepares as it does from memory; a missing one of such
   a name cannot be opened, and the object keeps what it held. */
static void TestUtf8Name(tolvaric_image* image, const char* folder, const unsigned char* bytes, size_t length) {
    /* The letters are spelled as UTF-8 bytes, so the name does not depend on the compiler's source
       character set. A hex escape runs on over every hex digit that follows: here "w" and "-" end
       the escapes, but an "e" in their place would be swallowed. */
    static const char name[] = "L\xc3\xb6we-\xc3\xbc-\xe6\x97\xa5\xe6\x9c\xac-c.png";
    static const char missing[] = "L\xc3\xb6we-missing-\xe6\x97\xa5\xe6\x9c\xac.png";
    char path[1024];
    unsigned char* fromMemory;
    unsigned char* fromFile;
    size_t size;
    /* sizeof counts the terminating zero and the 1 is for the slash, so the sum is exactly the
       bytes sprintf needs. CHECK alone would not stop the overflow, hence the return after it. */
    CHECK(strlen(folder) + sizeof missing + 1 <= sizeof path); /* the longer of the two names */
    if (strlen(folder) + sizeof missing + 1 > sizeof path) return;
    sprintf(path, "%s/%s", folder, name);
    CHECK(WriteNamed(path, bytes, length));
    CHECK(tolvaric_image_prepare_memory(image, bytes, length, NULL) == TOLVARIC_IMAGE_OK);
    /* This one size serves both buffers, as the file must give the same BMP as the memory it was
       written from. */
    size = tolvaric_image_bmp(image, NULL, 0);
    fromMemory = (unsigned char*)malloc(size);
    fromFile = (unsigned char*)malloc(size);
    CHECK(fromMemory != NULL && fromFile != NULL);
    if (fromMemory && fromFile) {
        CHECK(tolvaric_image_bmp(image, fromMemory, size) == size);
        CHECK(tolvaric_image_prepare_file(image, path, NULL) == TOLVARIC_IMAGE_OK);
        CHECK(tolvaric_image_bmp(image, fromFile, size) == size);
        CHECK(memcmp(fromFile, fromMemory, size) == 0);

        sprintf(path, "%s/%s", folder, missing);
        /* Cleared first, since the buffer still holds matching bytes from the comparison above;
           without this the memcmp below could pass with nothing copied. */
        memset(fromFile, 0, size);
        CHECK(tolvaric_image_prepare_file(image, path, NULL) == TOLVARIC_IMAGE_E_CANNOT_OPEN);
        CHECK(tolvaric_image_bmp(image, fromFile, size) == size);
        CHECK(memcmp(fromFile, fromMemory, size) == 0);
    }
    free(fromFile);
    free(fromMemory);
}

/* The job straight from the picture equals the prepared BMP loaded and
   framed; the size query; a refusal says why and keeps the held job. */
static void TestJob(tolvaric_image* image, const char* path) {
    tolvaric_image_options options;
    tolvaric_frame_options frame;
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    unsigned char* bmp;
    unsigned char* expected;
    unsigned char* job;
    size_t bmpSize, expectedSize, size;
    long result = 0, reason = -1, extended = 0;
    CHECK(bitmap != NULL);
    if (!bitmap) return;
    tolvaric_image_options_init(&options);
    options.width = 50;
    options.dither = TOLVARIC_IMAGE_DITHER_ATKINSON;
    tolvaric_frame_defaults(&frame);
    frame.preset = TOLVARIC_FRAME_COLUMN;
    frame.job_prefix = "\x1b@";
    frame.job_prefix_length = 2;
    /* Prepared BMPs do not count as a job: the object has been through many prepares in main and
       must still report 0 here. */
    CHECK(tolvaric_image_job(image, NULL, 0) == 0);
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_OK);
    bmpSize = tolvaric_image_bmp(image, NULL, 0);
    bmp = (unsigned char*)malloc(bmpSize);
    if (!bmp) return;
    tolvaric_image_bmp(image, bmp, bmpSize);
    /* The reference is built the long way, by loading the prepared BMP into a bitmap and framing
       that. The direct call further down gets the same file, options and frame, so both must agree
       byte for byte. */
    CHECK(tolvaric_bitmap_load_memory(bitmap, bmp, bmpSize, &extended) == 0);
    expectedSize = tolvaric_frame_job(bitmap, &frame, NULL, 0, &result, &reason);
    expected = (unsigned char*)malloc(expectedSize);
    job = (unsigned char*)malloc(expectedSize);
    if (expected && job) {
        tolvaric_frame_job(bitmap, &frame, expected, expectedSize, &result, &reason);
        /* There is no result to check; the call with NULL only has to return. */
        tolvaric_image_set_threads(NULL, 1);
        tolvaric_image_set_threads(image, 1); /* a small picture: one thread all the same */
        CHECK(tolvaric_image_job_file(image, path, &options, &frame, &reason) == TOLVARIC_IMAGE_OK);
        CHECK(reason == TOLVARIC_FRAME_OK);
        size = tolvaric_image_job(image, NULL, 0);
        CHECK(size == expectedSize);
        /* A marker value: if the first byte is still 0xAB after the call with one byte too few,
           the job was not copied, although the call still returned the full size. */
        memset(job, 0xAB, expectedSize);
        CHECK(tolvaric_image_job(image, job, size - 1) == size); /* too small: nothing written */
        CHECK(job[0] == 0xAB);
        CHECK(tolvaric_image_job(image, job, expectedSize) == size);
        CHECK(memcmp(job, expected, expectedSize) == 0);

        frame.max_band_bytes = 4; /* no room for one band */
        CHECK(tolvaric_image_job_file(image, path, &options, &frame, &reason) == TOLVARIC_IMAGE_E_FRAME);
        CHECK(reason == TOLVARIC_FRAME_BUFFER_TOO_SMALL);
        /* The limit of 4 bytes is still set, yet the reason expected is the bad argument, so the
           preset has to be judged before the room for a band. */
        frame.preset = 7;
        /* The prepared BMP serves as the input picture here, so the library must also read what it
           writes. */
        CHECK(tolvaric_image_job_memory(image, bmp, bmpSize, NULL, &frame, &reason) == TOLVARIC_IMAGE_E_FRAME);
        CHECK(reason == TOLVARIC_FRAME_BAD_ARGUMENT);
        CHECK(tolvaric_image_job_memory(image, "text!", 5, NULL, NULL, NULL) == TOLVARIC_IMAGE_E_NOT_A_PICTURE);
        CHECK(tolvaric_image_job_file(NULL, path, NULL, NULL, &reason) == TOLVARIC_IMAGE_E_BAD_OPTION);
        /* The refusals above, for the frame, the preset and the text, must all have left the first
           job in place. */
        CHECK(tolvaric_image_job(image, NULL, 0) == size);
        CHECK(tolvaric_image_job_memory(image, bmp, bmpSize, NULL, NULL, &reason) == TOLVARIC_IMAGE_OK);
        CHECK(tolvaric_image_job(image, NULL, 0) > 8);
        CHECK(strlen(tolvaric_image_error_text(TOLVARIC_IMAGE_E_FRAME)) > 0);
    }
    free(job);
    free(expected);
    free(bmp);
    tolvaric_bitmap_free(bitmap);
}

int main(int argc, char** argv) {
    tolvaric_image* image;
    tolvaric_image_options options;
    unsigned char* bmp;
    size_t size, again;
    const char* path;
    FILE* file;
    long length;
    unsigned char* bytes;
    /* Wrong usage exits with 2, which sets it apart from the 1 of a failed check. */
    if (argc != 3) {
        fprintf(stderr, "usage: CApiTest PICTURE.png TEMPORARY-FOLDER\n");
        return 2;
    }
    path = argv[1];

    tolvaric_image_options_init(&options);
    CHECK(options.background == 0xFFFFFFul);
    CHECK(options.dither == TOLVARIC_IMAGE_DITHER_AUTO);
    CHECK(options.pixel_cap == 100000000ul);
    CHECK(options.gamma == 1.0);
    /* The width expected is less than the whole paper: 80 mm at 203 dots an inch would be about
       639 dots. */
    CHECK(tolvaric_image_paper_width(80, 203) == 576);
    CHECK(tolvaric_image_paper_width(58, 180) == 360);
    CHECK(tolvaric_image_paper_width(112, 203) == 832);
    CHECK(strcmp(tolvaric_image_error_text(99), "unknown error") == 0);
    CHECK(strlen(tolvaric_image_error_text(TOLVARIC_IMAGE_E_TOO_LARGE)) > 0);

    /* Null handles and buffers. */
    CHECK(tolvaric_image_prepare_file(NULL, path, NULL) == TOLVARIC_IMAGE_E_BAD_OPTION);
    CHECK(tolvaric_image_bmp(NULL, NULL, 0) == 0);
    tolvaric_image_free(NULL);

    image = tolvaric_image_new();
    CHECK(image != NULL);
    if (!image) return 1;
    CHECK(tolvaric_image_bmp(image, NULL, 0) == 0);
    CHECK(tolvaric_image_prepare_file(image, NULL, NULL) == TOLVARIC_IMAGE_E_BAD_OPTION);
    /* A null pointer with a length of 5 is a bad argument, while five readable bytes that are no
       picture get an error of their own below. */
    CHECK(tolvaric_image_prepare_memory(image, NULL, 5, NULL) == TOLVARIC_IMAGE_E_BAD_OPTION);
    CHECK(tolvaric_image_prepare_memory(image, "text!", 5, NULL) == TOLVARIC_IMAGE_E_NOT_A_PICTURE);
    CHECK(tolvaric_image_prepare_file(image, "no-such-picture.png", NULL) == TOLVARIC_IMAGE_E_CANNOT_OPEN);

    /* From a file, fitted to a 58 mm paper, two inks. */
    options.paper_width = tolvaric_image_paper_width(58, 203);
    options.width = 100;
    options.two_colour = 1;
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_OK);
    size = tolvaric_image_bmp(image, NULL, 0);
    /* A BMP starts with a file header of 14 bytes and an info header of 40, together 54. */
    CHECK(size > 54 + 12);
    bmp = (unsigned char*)malloc(size);
    if (!bmp) return 1;
    memset(bmp, 0xAB, size);
    CHECK(tolvaric_image_bmp(image, bmp, size - 1) == size); /* too small: nothing written */
    CHECK(bmp[0] == 0xAB);
    CHECK(tolvaric_image_bmp(image, bmp, size) == size);
    CHECK(bmp[0] == 'B' && bmp[1] == 'M');
    /* The width is stored at offset 18, low byte first. Two of its bytes are enough here: 128 +
       256 x 1 = 384. */
    CHECK(bmp[18] + 256 * bmp[19] == 384); /* padded to the paper */
    CHECK(bmp[28] == 8);                   /* two inks: 8 bits */
    /* The nearest-colour split instead of the family one: the same frame,
       other dots. */
    options.two_colour = TOLVARIC_IMAGE_TWO_COLOUR_NEAREST;
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_OK);
    /* The equal size is what lets one `size` serve both buffers and the memcmp below. */
    CHECK(tolvaric_image_bmp(image, NULL, 0) == size);
    {
        unsigned char* nearest = (unsigned char*)malloc(size);
        CHECK(nearest != NULL && tolvaric_image_bmp(image, nearest, size) == size);
        CHECK(nearest != NULL && memcmp(nearest, bmp, size) != 0);
        free(nearest);
    }
    /* Back to the first split, so that the object holds a known BMP before the refusals that
       follow. */
    options.two_colour = TOLVARIC_IMAGE_TWO_COLOUR_FAMILY;
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_OK);

    /* A failure keeps what the object held. */
    options.rotate = 45;
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_E_BAD_OPTION);
    CHECK(strcmp(tolvaric_image_detail(image), "rotate: 0, 90, 180 or 270") == 0);
    options.rotate = 0;
    /* Colours are 24 bits, so this is one above the highest, 0xFFFFFF. The rotation was put right
       first, which leaves the ink as the only cause for refusal. */
    options.ink = 0x1000000ul;
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_E_BAD_OPTION);
    CHECK(strncmp(tolvaric_image_detail(image), "ink: ", 5) == 0);
    options.ink = 0xFF0000ul;
    options.dither = 17;
    CHECK(tolvaric_image_prepare_file(image, path, &options) == TOLVARIC_IMAGE_E_BAD_OPTION);
    again = tolvaric_image_bmp(image, NULL, 0);
    CHECK(again == size);
    CHECK(strcmp(tolvaric_image_detail(NULL), "") == 0);

    /* Pixels the caller holds: a 2 x 2 grey picture in rows of 3 bytes. */
    {
        /* Each row starts 3 bytes after the one before, and 0xEE is the unused third byte of the
           first. The last row needs no such filler: 3 + 2 = 5 bytes are enough, and 4 are refused
           below. */
        static const unsigned char grey[] = {0, 255, 0xEE, 255, 0};
        options.two_colour = 0;
        options.width = 0;
        options.paper_width = 0;
        options.dither = TOLVARIC_IMAGE_DITHER_AUTO;
        CHECK(tolvaric_image_prepare_pixels(image, grey, sizeof grey, TOLVARIC_IMAGE_PIXELS_GREY, 2, 2, 3, &options) ==
              TOLVARIC_IMAGE_OK);
        CHECK(strncmp(tolvaric_image_detail(image), "auto chose otsu", 15) == 0);
        /* The headers of 54 bytes and two palette entries of 4 make 62. Each row of two 1-bit
           pixels is padded to 4 bytes, so the whole is 70. */
        CHECK(tolvaric_image_bmp(image, NULL, 0) == 62 + 2 * 4);
        {
            unsigned char copy[62 + 2 * 4];
            size_t held = 0;
            const unsigned char* data = tolvaric_image_bmp_data(image, &held);
            CHECK(data != NULL && held == sizeof copy);
            CHECK(tolvaric_image_bmp(image, copy, sizeof copy) == sizeof copy);
            CHECK(data != NULL && memcmp(data, copy, sizeof copy) == 0);
            /* `held` was 70 before this call, so finding 0 shows that the call sets it even for a
               null handle. */
            CHECK(tolvaric_image_bmp_data(NULL, &held) == NULL && held == 0);
        }
        CHECK(tolvaric_image_prepare_pixels(image, grey, sizeof grey - 1, TOLVARIC_IMAGE_PIXELS_GREY, 2, 2, 3,
                                            &options) == TOLVARIC_IMAGE_E_BAD_OPTION);
        options.pixel_cap = 3;
        CHECK(tolvaric_image_prepare_pixels(image, grey, sizeof grey, TOLVARIC_IMAGE_PIXELS_GREY, 2, 2, 3, &options) ==
              TOLVARIC_IMAGE_E_TOO_LARGE);
        CHECK(strcmp(tolvaric_image_detail(image), "4 pixels, more than the pixel_cap 3") == 0);
        options.pixel_cap = 100000000ul;
    }

    /* Pixels handed over a few rows at a time: their grey levels, where they are read as such. */
    {
        static const unsigned char rgba[] = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0};
        /* 9 is none of the levels expected, so an entry left unwritten would show. */
        unsigned char levels[4] = {9, 9, 9, 9};
        CHECK(tolvaric_image_reads_as_grey(2, &options) == 1);
        CHECK(tolvaric_image_reads_as_grey(2, NULL) == 1);
        options.rotate = 90;
        CHECK(tolvaric_image_reads_as_grey(2, &options) == 0);
        options.rotate = 0;
        options.dither = 17;
        CHECK(tolvaric_image_reads_as_grey(2, &options) == 0);
        options.dither = TOLVARIC_IMAGE_DITHER_AUTO;
        CHECK(tolvaric_image_grey_levels(rgba, sizeof rgba, TOLVARIC_IMAGE_PIXELS_RGBA, 2, 2, 8, 0x000000ul, levels,
                                         sizeof levels) == TOLVARIC_IMAGE_OK);
        /* Red gives 76, the same level that the grey formula's own test expects. */
        CHECK(levels[0] == 255 && levels[1] == 0 && levels[2] == 76 && levels[3] == 0); /* the clear pixel over black */
        CHECK(tolvaric_image_grey_levels(rgba, sizeof rgba, TOLVARIC_IMAGE_PIXELS_RGBA, 2, 2, 8, 0x1000000ul, levels,
                                         sizeof levels) == TOLVARIC_IMAGE_E_BAD_OPTION);
        CHECK(tolvaric_image_grey_levels(rgba, sizeof rgba, TOLVARIC_IMAGE_PIXELS_RGBA, 2, 2, 8, 0, levels,
                                         sizeof levels - 1) == TOLVARIC_IMAGE_E_BAD_OPTION);
    }

    /* From memory, the defaults: 1 bit. */
    file = fopen(path, "rb");
    CHECK(file != NULL);
    if (file) {
        fseek(file, 0, SEEK_END);
        length = ftell(file);
        fseek(file, 0, SEEK_SET);
        bytes = (unsigned char*)malloc((size_t)length);
        if (bytes && fread(bytes, 1, (size_t)length, file) == (size_t)length) {
            CHECK(tolvaric_image_prepare_memory(image, bytes, (size_t)length, NULL) == TOLVARIC_IMAGE_OK);
            /* With a capacity of 0 the call only asks for the size, though `bmp` is not null. From
               here on `size` is that of the new BMP and no longer that of the `bmp` buffer. */
            size = tolvaric_image_bmp(image, bmp, 0);
            CHECK(size > 62);
            /* A PNG ends in an IEND chunk of 12 bytes, so the cut falls inside it: the picture
               data is whole, and the file must still be refused. */
            CHECK(tolvaric_image_prepare_memory(image, bytes, (size_t)length - 10, NULL) == TOLVARIC_IMAGE_E_CORRUPT);
            CHECK(tolvaric_image_bmp(image, NULL, 0) == size);
            TestUtf8Name(image, argv[2], bytes, (size_t)length);
        }
        free(bytes);
        fclose(file);
    }
    free(bmp);
    TestJob(image, path);
    tolvaric_image_free(image);
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    else printf("C interface: all checks passed\n");
    /* Folded to 1 because many systems keep only the low 8 bits of an exit code, where 256
       failures would read as 0. */
    return failures ? 1 : 0;
}
