/* Every entry of the C interface, called from C: the common road on a
   shipped image, bad arguments, a bands object reused across pictures, a
   UTF-8 path, exhausted memory, and the helpers. That the results and
   bands are the classes' is MatchesClassesTest's part. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tolvaric/tolvaric.h>

#if defined(_WIN32)
#include <windows.h>
#endif

/* Checks the C interface from a plain C program. main calls the tests one after another; most make
   their own bitmap and bands objects, load an image from the small arrays here or from the test
   data folder, convert it, read the bands back and free what they made. CHECK counts into the two
   counters shared by the whole program, and main turns the failure count into the exit code. A
   failed check does not end its test, so the code after it still runs and has to guard any pointer
   it reads. */
static int checks;
static int failures;

/* The do/while wrapper makes the macro one statement, so it can stand as the body of a loop
   without braces, as in TestTexts. The condition is evaluated once, which lets the tests put calls
   with side effects inside it. */
#define CHECK(cond)                                                                  \
    do {                                                                             \
        ++checks;                                                                    \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

/* Paths as the program sees them: a Windows build under Wine reaches the
   POSIX folders on drive Z:. */
static char* Path(const char* folder, const char* name) {
    /* Four buffers used in turn: a returned path holds through the next three calls and is
       overwritten by the fourth. The caller must not free it, and must copy it to keep it longer. */
    static char buffers[4][1024];
    static int next;
    char* p = buffers[next++ % 4];
    sprintf(p, "%s%s/%s", TOLVARIC_HOST_PREFIX, folder, name);
    return p;
}

/* Returns the whole file in a malloc'd buffer the caller frees, or NULL with a length of 0 when
   the file cannot be opened, the buffer cannot be had or the read comes up short. */
static unsigned char* ReadAll(const char* path, size_t* length) {
    FILE* f = fopen(path, "rb");
    unsigned char* bytes;
    long n;
    *length = 0;
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    fseek(f, 0, SEEK_SET);
    /* The extra byte keeps the request above zero, since malloc(0) may return NULL and an empty
       file would then look like a failure. */
    bytes = (unsigned char*)malloc((size_t)n + 1);
    if (bytes && fread(bytes, 1, (size_t)n, f) == (size_t)n) {
        *length = (size_t)n;
    } else {
        /* Also reached when malloc gave NULL, which free accepts. */
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    return bytes;
}

/* All bands in a row, as the tool writes them raw. */
static unsigned char* Joined(const tolvaric_bands* bands, size_t* total) {
    size_t i, length, at = 0;
    unsigned char* all;
    *total = 0;
    /* First pass: only the lengths are summed, so that one allocation holds all the bands. */
    for (i = 0; i < tolvaric_bands_count(bands); ++i) {
        tolvaric_bands_at(bands, i, &length);
        *total += length;
    }
    /* One byte more than needed, so that no bands at all still gives a non-null pointer; NULL then
       means that memory ran out. The caller frees the result. */
    all = (unsigned char*)malloc(*total + 1);
    /* The test of the pointer in the loop condition skips the copy when malloc failed. */
    for (i = 0; all && i < tolvaric_bands_count(bands); ++i) {
        const unsigned char* band = tolvaric_bands_at(bands, i, &length);
        memcpy(all + at, band, length);
        at += length;
    }
    return all;
}

/* A 1-bit image, 2 x 2, with the 40-byte info header: black, white. */
static const unsigned char kInfo1bit[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,                            /* 70 bytes, bits at 62 */
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, 0, 0, 0,  /* width 2 at 18, height 2 at 22 */
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 255, 255, 255, 0,
    0x80, 0, 0, 0, 0x40, 0, 0, 0};

/* A 1-bit image, 10 x 3, with the 12-byte core header: black, white. */
static const unsigned char kCore1bit[] = {
    'B', 'M', 44, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,              /* file header: 44 bytes, bits at 32 */
    12, 0, 0, 0, 10, 0, 3, 0, 1, 0, 1, 0,                        /* core header */
    0, 0, 0, 255, 255, 255,                                      /* black, white */
    0x55, 0x40, 0, 0, 0xFF, 0xC0, 0, 0, 0x00, 0x00, 0, 0};       /* rows, bottom first */

/* Compares the start of each text with the code's name and number, so wording after them may
   change without breaking the test. The two arrays run in parallel and must keep the same order
   and length. */
static void TestTexts(void) {
    const long codes[] = {TOLVARIC_SUCCESS, TOLVARIC_E_ILLEGAL, TOLVARIC_E_NOEXIST, TOLVARIC_E_FAILURE,
                          TOLVARIC_E_EXTENDED, TOLVARIC_EPTR_BADFORMAT};
    const char* names[] = {"OPOS_SUCCESS (0)", "OPOS_E_ILLEGAL (106)", "OPOS_E_NOEXIST (109)",
                           "OPOS_E_FAILURE (111)", "OPOS_E_EXTENDED (114)", "OPOS_EPTR_BADFORMAT (207)"};
    size_t i;
    for (i = 0; i < sizeof codes / sizeof codes[0]; ++i)
        CHECK(strncmp(tolvaric_result_text(codes[i]), names[i], strlen(names[i])) == 0);
    /* A code outside the known set still has to give a text that is not empty. */
    CHECK(tolvaric_result_text(-3) != NULL && strlen(tolvaric_result_text(-3)) > 0);
    CHECK(strcmp(tolvaric_version(), TOLVARIC_EXPECTED_VERSION) == 0);
}

/* Takes one shipped image through load, raster, column and save, then shows that failed loads
   leave it in place. The counts follow from its size: 576 dots are 72 bytes a row, and 150 rows
   are six bands of 24 and one of 6. */
static void TestLoadAndConvert(void) {
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    tolvaric_bands* bands = tolvaric_bands_new();
    /* Starts at a value that no result checked here has, so that a 0 found later was written by
       the call. */
    long extended = -1;
    size_t length = 0, expectedLength = 0, total = 0;
    unsigned char* expected = ReadAll(Path(TOLVARIC_TESTDATA_DIR, "expected/receipt-logo-1bit.raster.bin"),
                                      &expectedLength);
    unsigned char* file;
    unsigned char* joined;

    CHECK(bitmap != NULL && bands != NULL && expected != NULL);
    CHECK(tolvaric_bitmap_load_file(bitmap, Path(TOLVARIC_TESTDATA_DIR, "receipt-logo-1bit.bmp"), &extended) ==
          TOLVARIC_SUCCESS);
    CHECK(extended == 0);
    CHECK(tolvaric_bitmap_width(bitmap) == 576 && tolvaric_bitmap_height(bitmap) == 150);
    CHECK(tolvaric_bitmap_bit_count(bitmap) == 1);

    /* The bands the tool's committed output holds, 24 rows a band. */
    CHECK(tolvaric_bitmap_raster(bitmap, 24, -1, bands) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bands_count(bands) == 7);
    CHECK(tolvaric_bands_at(bands, 0, &length) != NULL && length == 72 * 24);
    /* The last band is not filled up to 24 rows: 72 x 6 = 432 bytes, against 72 x 24 = 1728 for a
       full one. */
    CHECK(tolvaric_bands_at(bands, 6, &length) != NULL && length == 72 * 6);
    /* One past the last index gives NULL and sets the length to 0, so the old 432 does not linger. */
    CHECK(tolvaric_bands_at(bands, 7, &length) == NULL && length == 0);
    /* The length pointer is optional. */
    CHECK(tolvaric_bands_at(bands, 0, NULL) != NULL);
    joined = Joined(bands, &total);
    /* The totals are compared first, so memcmp reads past neither buffer when they differ. */
    CHECK(joined && total == expectedLength && memcmp(joined, expected, total) == 0);
    free(joined);

    /* Column bands of 24 dots: 576 columns of 3 bytes, the last band 6 rows in one byte a column. */
    CHECK(tolvaric_bitmap_column(bitmap, 3, 0, 0, -1, bands) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bands_count(bands) == 7);
    CHECK(tolvaric_bands_at(bands, 6, &length) != NULL && length == 576);
    /* A 1-bit image has no colour plane: no band, and no failure. */
    CHECK(tolvaric_bitmap_raster(bitmap, 24, 0x0000FF, bands) == TOLVARIC_SUCCESS);
    /* The seven column bands held before are gone: a success without bands empties the object too. */
    CHECK(tolvaric_bands_count(bands) == 0);

    /* The saved bytes are the file. */
    file = ReadAll(Path(TOLVARIC_TESTDATA_DIR, "receipt-logo-1bit.bmp"), &length);
    {
        unsigned char* saved = (unsigned char*)malloc(length);
        /* No buffer and a capacity of 0 ask for the size, which is returned without writing. */
        CHECK(tolvaric_bitmap_save(bitmap, NULL, 0) == length);
        memset(saved, 0xA5, length);
        /* A capacity one byte short still returns the full size, and writes nothing. */
        CHECK(tolvaric_bitmap_save(bitmap, saved, length - 1) == length);
        /* The first byte and the last one inside the short capacity keep the fill, so not even a
           partial copy was made. */
        CHECK(saved[0] == 0xA5 && saved[length - 2] == 0xA5);
        CHECK(tolvaric_bitmap_save(bitmap, saved, length) == length);
        CHECK(memcmp(saved, file, length) == 0);
        free(saved);
    }

    /* Refusals keep the image. */
    extended = -1;
    CHECK(tolvaric_bitmap_load_file(bitmap, Path(TOLVARIC_TEST_TMPDIR, "no-such-file.bmp"), &extended) ==
          TOLVARIC_E_NOEXIST);
    /* A missing file sets the extended code to 0; it carries a reason when the result is
       TOLVARIC_E_EXTENDED, as in the next load. */
    CHECK(extended == 0);
    CHECK(tolvaric_bitmap_load_memory(bitmap, file, length - 1, &extended) == TOLVARIC_E_EXTENDED);
    CHECK(extended == TOLVARIC_EPTR_BADFORMAT);
    CHECK(tolvaric_bitmap_load_memory(bitmap, file, 0, NULL) == TOLVARIC_E_EXTENDED);
    /* NULL with length 0 counts as an empty image and is refused for its format. NULL with a
       length above 0 is a bad argument instead, which TestBadArguments checks. */
    CHECK(tolvaric_bitmap_load_memory(bitmap, NULL, 0, NULL) == TOLVARIC_E_EXTENDED);
    /* After four refused loads the width and the saved size are still those of the first image. */
    CHECK(tolvaric_bitmap_width(bitmap) == 576 && tolvaric_bitmap_save(bitmap, NULL, 0) == length);

    free(file);
    free(expected);
    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(bitmap);
}

/* Goes from null arguments to an object without an image and then to bad sizes on a loaded one.
   The order matters: the middle part needs a bitmap that no load has filled yet. */
static void TestBadArguments(void) {
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    tolvaric_bands* bands = tolvaric_bands_new();
    long extended = -1;
    /* A starting value other than 0, so that the reset to 0 by tolvaric_bands_at is visible. */
    size_t length = 99;
    unsigned char buffer[4] = {1, 2, 3, 4};

    /* Null objects and required pointers: refused, nothing touched. */
    CHECK(tolvaric_bitmap_load_file(NULL, "x.bmp", &extended) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_load_file(bitmap, NULL, &extended) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_load_memory(NULL, kCore1bit, sizeof kCore1bit, &extended) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_load_memory(bitmap, NULL, 5, &extended) == TOLVARIC_E_ILLEGAL);
    /* The four refused loads above left the extended code alone, unlike a missing file, which sets
       it to 0. */
    CHECK(extended == -1);
    CHECK(tolvaric_bitmap_width(NULL) == 0 && tolvaric_bitmap_height(NULL) == 0 && tolvaric_bitmap_bit_count(NULL) == 0);
    CHECK(tolvaric_bitmap_save(NULL, buffer, sizeof buffer) == 0 && buffer[0] == 1);
    CHECK(tolvaric_bitmap_stretch(NULL, 5, 5, 0) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_raster(NULL, 8, -1, bands) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_raster(bitmap, 8, -1, NULL) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_column(NULL, 1, 0, 0, -1, bands) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_column(bitmap, 1, 0, 0, -1, NULL) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bands_count(NULL) == 0);
    CHECK(tolvaric_bands_at(NULL, 0, &length) == NULL && length == 0);
    /* Freeing NULL has to do nothing, as with free(); there is no result to check, the calls just
       have to return. */
    tolvaric_bitmap_free(NULL);
    tolvaric_bands_free(NULL);
    tolvaric_font_free(NULL);

    /* No image held: the accessors say 0, the conversions refuse. */
    CHECK(tolvaric_bitmap_width(bitmap) == 0 && tolvaric_bitmap_save(bitmap, buffer, sizeof buffer) == 0);
    CHECK(tolvaric_bitmap_raster(bitmap, 8, -1, bands) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_stretch(bitmap, 5, 5, 0) == TOLVARIC_E_ILLEGAL);

    /* Band sizes below 1 refuse and leave no band; negative column counts too. */
    CHECK(tolvaric_bitmap_load_memory(bitmap, kCore1bit, sizeof kCore1bit, NULL) == TOLVARIC_SUCCESS);
    /* Three rows in bands of 2 give two bands, 2 rows and 1. This success fills the object, so
       that the refusal on the next line has something to clear. */
    CHECK(tolvaric_bitmap_raster(bitmap, 2, -1, bands) == TOLVARIC_SUCCESS && tolvaric_bands_count(bands) == 2);
    CHECK(tolvaric_bitmap_raster(bitmap, 0, -1, bands) == TOLVARIC_E_ILLEGAL && tolvaric_bands_count(bands) == 0);
    /* Fills the bands again; otherwise the count of 0 after the next refusal would prove nothing. */
    CHECK(tolvaric_bitmap_raster(bitmap, 2, -1, bands) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_raster(bitmap, -24, -1, bands) == TOLVARIC_E_ILLEGAL && tolvaric_bands_count(bands) == 0);
    CHECK(tolvaric_bitmap_column(bitmap, 0, 0, 0, -1, bands) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_column(bitmap, 1, -1, 0, -1, bands) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_bitmap_stretch(bitmap, -5, 5, 0) == TOLVARIC_E_ILLEGAL);
    /* The refused conversions and the refused stretch left the image as loaded. */
    CHECK(tolvaric_bitmap_width(bitmap) == 10);

    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(bitmap);
}

/* Checks single bits against values worked out by hand. The array stores its rows bottom first and
   the bands come out top first, so the last four bytes of kCore1bit make the first two of the
   band. */
static void TestBitsOfSmallImage(void) {
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    tolvaric_bands* bands = tolvaric_bands_new();
    const unsigned char* band;
    size_t length;

    CHECK(tolvaric_bitmap_load_memory(bitmap, kCore1bit, sizeof kCore1bit, NULL) == TOLVARIC_SUCCESS);
    /* Entry 0 is black: the 0 bits print, inverted, the fill past 10 dots cleared. */
    CHECK(tolvaric_bitmap_raster(bitmap, 3, -1, bands) == TOLVARIC_SUCCESS && tolvaric_bands_count(bands) == 1);
    band = tolvaric_bands_at(bands, 0, &length);
    /* Ten dots take 2 bytes a row, without the padding to 4 that the file has: 3 rows x 2 = 6. */
    CHECK(band && length == 6);
    /* CHECK does not stop the test, so the reads below need their own guard. */
    if (band && length == 6) {
        /* 0x00 0x00 inverts to 0xFF 0xFF; only the top two bits of the second byte belong to dots
           9 and 10, which leaves 0xC0. */
        CHECK(band[0] == 0xFF && band[1] == 0xC0); /* top row: all 0 bits */
        CHECK(band[2] == 0x00 && band[3] == 0x00); /* middle: all 1 bits */
        /* 0x55 inverts to 0xAA. 0x40 inverts to 0xBF, and clearing the six fill bits leaves 0x80. */
        CHECK(band[4] == 0xAA && band[5] == 0x80); /* bottom: 0x55 0x40 inverted */
    }
    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(bitmap);
}

/* One bands object across pictures of different sizes: each conversion
   replaces what it held, and the same size again keeps the same buffer. */
static void TestBandsReused(void) {
    tolvaric_bitmap* logo = tolvaric_bitmap_new();
    tolvaric_bitmap* small = tolvaric_bitmap_new();
    tolvaric_bands* bands = tolvaric_bands_new();
    const unsigned char* first;
    size_t length;

    CHECK(tolvaric_bitmap_load_file(logo, Path(TOLVARIC_TESTDATA_DIR, "receipt-logo-8bit.bmp"), NULL) ==
          TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_load_memory(small, kCore1bit, sizeof kCore1bit, NULL) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_raster(logo, 24, -1, bands) == TOLVARIC_SUCCESS);
    /* Kept to compare addresses later. The conversions that follow replace the contents, so it
       must not be read through. */
    first = tolvaric_bands_at(bands, 0, NULL);
    CHECK(tolvaric_bitmap_column(small, 1, 0, 1, -1, bands) == TOLVARIC_SUCCESS);
    /* Three rows fit one column band of a byte a column, and 10 columns make 10 bytes. */
    CHECK(tolvaric_bands_count(bands) == 1 && tolvaric_bands_at(bands, 0, &length) != NULL && length == 10);
    CHECK(tolvaric_bitmap_raster(logo, 24, -1, bands) == TOLVARIC_SUCCESS);
    /* The same address as before, although a smaller picture was converted in between: a shrinking
       result must not give up the larger buffer. */
    CHECK(tolvaric_bands_at(bands, 0, &length) == first && length == 72 * 24);
    /* One row a band makes three bands of the 10 x 3 image. */
    CHECK(tolvaric_bitmap_raster(small, 1, -1, bands) == TOLVARIC_SUCCESS && tolvaric_bands_count(bands) == 3);

    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(small);
    tolvaric_bitmap_free(logo);
}

/* A file whose name is not ASCII opens on every platform. */
static void TestUtf8Path(void) {
    /* Written as byte escapes, so the name does not depend on the encoding of the source. A hex
       escape takes in all the hex digits that follow it, so the characters after the escapes, '-'
       and '.', must not be replaced by a digit or a letter from a to f. */
    static const char name[] = "logo-\xc3\xa6\xc3\xb8\xc3\xa5-\xe6\x97\xa5\xe6\x9c\xac.bmp";
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    FILE* f;
#if defined(_WIN32)
    wchar_t wide[1024];
    /* The narrow fopen on Windows reads a path in the active code page, so the test converts the
       UTF-8 itself and opens the wide name. The length -1 makes the call convert the terminating
       zero as well. */
    MultiByteToWideChar(CP_UTF8, 0, Path(TOLVARIC_TEST_TMPDIR, name), -1, wide, 1024);
    f = _wfopen(wide, L"wb");
#else
    /* POSIX takes the path as plain bytes, so the UTF-8 goes through unchanged. */
    f = fopen(Path(TOLVARIC_TEST_TMPDIR, name), "wb");
#endif
    CHECK(f != NULL);
    if (f) {
        CHECK(fwrite(kCore1bit, 1, sizeof kCore1bit, f) == sizeof kCore1bit);
        /* Closed before the load below, since the bytes may sit in the stream's buffer until then. */
        fclose(f);
    }
    CHECK(tolvaric_bitmap_load_file(bitmap, Path(TOLVARIC_TEST_TMPDIR, name), NULL) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_width(bitmap) == 10 && tolvaric_bitmap_height(bitmap) == 3);
    /* Not UTF-8 at all: no such file. */
    CHECK(tolvaric_bitmap_load_file(bitmap, Path(TOLVARIC_TEST_TMPDIR, "logo-\xff\xfe.bmp"), NULL) ==
          TOLVARIC_E_NOEXIST);
    tolvaric_bitmap_free(bitmap);
}

static void TestStretch(void) {
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    tolvaric_bitmap* again = tolvaric_bitmap_new();
    /* Room for both images saved here, 70 and 56 bytes. */
    unsigned char saved[256];
    size_t length;
    /* An info-header image may ask for 2 x 10^9 pixels each way: more than any memory holds. */
    CHECK(tolvaric_bitmap_load_memory(bitmap, kInfo1bit, sizeof kInfo1bit, NULL) == TOLVARIC_SUCCESS);
    /* Sizes that are valid but cannot be allocated are a failure, not an illegal call; a negative
       size is the illegal one. */
    CHECK(tolvaric_bitmap_stretch(bitmap, 2000000000L, 2000000000L, 0) == TOLVARIC_E_FAILURE);
    /* The failed stretch must leave the old image whole, which the saved bytes below confirm to
       the last byte. */
    CHECK(tolvaric_bitmap_width(bitmap) == 2 && tolvaric_bitmap_height(bitmap) == 2);
    CHECK(tolvaric_bitmap_save(bitmap, saved, sizeof saved) == sizeof kInfo1bit);
    CHECK(memcmp(saved, kInfo1bit, sizeof kInfo1bit) == 0);

    /* A scaled core-header image keeps its form, and its saved bytes load again. */
    CHECK(tolvaric_bitmap_load_memory(bitmap, kCore1bit, sizeof kCore1bit, NULL) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_stretch(bitmap, 20, 6, 0) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_width(bitmap) == 20 && tolvaric_bitmap_height(bitmap) == 6);
    length = tolvaric_bitmap_save(bitmap, saved, sizeof saved);
    /* 14 bytes of file header, 12 of core header, two palette entries of 3 bytes, and 6 rows of 4
       bytes, as 20 dots take 3 bytes padded to 4: 56 in all. */
    CHECK(length == 14 + 12 + 6 + 4 * 6);
    /* Loaded into a second object, so that the size read back comes from the saved bytes and not
       from the stretched image. */
    CHECK(tolvaric_bitmap_load_memory(again, saved, length, NULL) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_width(again) == 20 && tolvaric_bitmap_bit_count(again) == 1);
    tolvaric_bitmap_free(again);
    tolvaric_bitmap_free(bitmap);
}

/* The 2 x 2 image's 70 bytes claiming 60000 x 60000 dots: its bands would
   be far beyond its data, and no conversion makes them. */
static void TestClaimBeyondTheData(void) {
    unsigned char claim[sizeof kInfo1bit];
    memcpy(claim, kInfo1bit, sizeof claim);
    /* Width and height are little-endian at offsets 18 and 22: the low byte 0x60 goes first, then
       0xEA, and the upper two bytes stay 0. */
    claim[18] = claim[22] = 0x60; /* 60000 = 0xEA60 */
    claim[19] = claim[23] = 0xEA;
    tolvaric_bitmap* bitmap = tolvaric_bitmap_new();
    tolvaric_bands* bands = tolvaric_bands_new();
    CHECK(tolvaric_bitmap_load_memory(bitmap, kCore1bit, sizeof kCore1bit, NULL) == TOLVARIC_SUCCESS);
    /* Three bands from a good image, so that the refusals below have something to clear. */
    CHECK(tolvaric_bitmap_raster(bitmap, 1, -1, bands) == TOLVARIC_SUCCESS && tolvaric_bands_count(bands) == 3);
    /* The load takes the image in spite of its claim; the conversions are where it is refused. */
    CHECK(tolvaric_bitmap_load_memory(bitmap, claim, sizeof claim, NULL) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_bitmap_width(bitmap) == 60000 && tolvaric_bitmap_height(bitmap) == 60000);
    /* A row of 60000 dots is 7500 bytes, so all the rows would need 450,000,000 bytes from a
       70-byte file. The result is an illegal call, not a failure of memory. */
    CHECK(tolvaric_bitmap_raster(bitmap, 24, -1, bands) == TOLVARIC_E_ILLEGAL && tolvaric_bands_count(bands) == 0);
    CHECK(tolvaric_bitmap_column(bitmap, 3, 0, 1, -1, bands) == TOLVARIC_E_ILLEGAL && tolvaric_bands_count(bands) == 0);
    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(bitmap);
}

/* Conversion 1 writes a byte as two characters, each '0' plus a nibble: 0xAF gives ':' (0x3A) and
   '?' (0x3F). Conversion 2 writes three decimal digits, so 0xAF gives "175". Both directions
   return the length needed, whatever the capacity. */
static void TestBinary(void) {
    static const unsigned char bytes[] = {0x00, 0xAF, 0xFF};
    char text[16];
    unsigned char data[16];
    long result = -1;

    CHECK(tolvaric_binary_encode(1, bytes, 3, NULL, 0, &result) == 6 && result == TOLVARIC_SUCCESS);
    memset(text, 'x', sizeof text);
    /* Five characters of room for six: the size is still returned, the text stays untouched, and
       the result pointer may be NULL. */
    CHECK(tolvaric_binary_encode(1, bytes, 3, text, 5, NULL) == 6 && text[0] == 'x');
    CHECK(tolvaric_binary_encode(1, bytes, 3, text, sizeof text, &result) == 6 && memcmp(text, "00:???", 6) == 0);
    CHECK(tolvaric_binary_encode(2, bytes, 3, text, sizeof text, &result) == 9 && memcmp(text, "000175255", 9) == 0);
    /* A conversion number that is not known gives no text, yet counts as a success. */
    CHECK(tolvaric_binary_encode(7, bytes, 3, text, sizeof text, &result) == 0 && result == TOLVARIC_SUCCESS);
    CHECK(tolvaric_binary_encode(1, NULL, 0, text, sizeof text, &result) == 0 && result == TOLVARIC_SUCCESS);
    CHECK(tolvaric_binary_encode(1, NULL, 3, text, sizeof text, &result) == 0 && result == TOLVARIC_E_ILLEGAL);
    /* The largest size_t: two characters a byte would overflow the length, so the call has to
       refuse before it reads the three real bytes. */
    CHECK(tolvaric_binary_encode(1, bytes, (size_t)-1, text, sizeof text, &result) == 0 &&
          result == TOLVARIC_E_ILLEGAL);

    /* Three characters a byte, with leading blanks allowed: "  7", " 42" and "255". */
    CHECK(tolvaric_binary_decode(2, "  7 42255", 9, data, sizeof data, &result) == 3 && result == TOLVARIC_SUCCESS);
    CHECK(data[0] == 7 && data[1] == 42 && data[2] == 255);
    /* 'A' is no nibble: refused, with the full decoded length of zeros. */
    CHECK(tolvaric_binary_decode(1, "1A", 2, data, sizeof data, &result) == 1 && result == TOLVARIC_E_ILLEGAL);
    /* The earlier decode left 7 here, so the 0 was written by the refused call. */
    CHECK(data[0] == 0);
    /* Three characters do not divide into pairs, so there is no decoded length: 0 is returned. */
    CHECK(tolvaric_binary_decode(1, "123", 3, data, sizeof data, &result) == 0 && result == TOLVARIC_E_ILLEGAL);
    /* Conversion 0 passes bytes through. The zero in the middle shows that the given length
       counts, not a terminator. */
    CHECK(tolvaric_binary_decode(0, "a\0b", 3, data, sizeof data, &result) == 3 && memcmp(data, "a\0b", 3) == 0);
    CHECK(tolvaric_binary_decode(1, NULL, 2, data, sizeof data, &result) == 0 && result == TOLVARIC_E_ILLEGAL);

    /* Buffers of exactly the size asked for are filled, one byte short
       stay as they were; on the heap, so that the sanitizers see a byte
       written past them. */
    {
        /* Six characters and no more, so a terminating zero after the text would already be a
           write past the end. */
        char* exactText = (char*)malloc(6);
        unsigned char* exactData = (unsigned char*)malloc(3);
        CHECK(exactText != NULL && exactData != NULL);
        if (exactText && exactData) {
            memset(exactText, 'x', 6);
            CHECK(tolvaric_binary_encode(1, bytes, 3, exactText, 5, &result) == 6 && exactText[0] == 'x');
            CHECK(tolvaric_binary_encode(1, bytes, 3, exactText, 6, &result) == 6 && result == TOLVARIC_SUCCESS &&
                  memcmp(exactText, "00:???", 6) == 0);
            /* The first decoded byte is 0x00, so the fill must be something else for a write to
               show. */
            memset(exactData, 0x55, 3);
            CHECK(tolvaric_binary_decode(1, "00:???", 6, exactData, 2, &result) == 3 && exactData[0] == 0x55);
            CHECK(tolvaric_binary_decode(1, "00:???", 6, exactData, 3, &result) == 3 && result == TOLVARIC_SUCCESS &&
                  memcmp(exactData, bytes, 3) == 0);
        }
        free(exactText);
        free(exactData);
    }
}

static void TestStationsAndMaps(void) {
    CHECK(tolvaric_station_index(2) == 0 && tolvaric_station_index(4) == 1 && tolvaric_station_index(1) == 2);
    CHECK(tolvaric_station_index(0x8003) == 0);
    /* The second argument moves between stations: from 2, -2 leads to code 1, and from 0, 2 leads
       to 0x8003, which the check above maps to index 0. */
    CHECK(tolvaric_station_code(2, -2) == 1 && tolvaric_station_code(0, 2) == 0x8003);
    /* -1 is the answer when no station fits. */
    CHECK(tolvaric_station_code(2, 0) == -1);
    /* One dot is 1440 / 203, about 7.09 units. Both results are the truncated quotient plus one, 7
       + 1 and -7 + 1, so the negative case is not the mirror of the positive one. */
    CHECK(tolvaric_dots_to_map(1, 2, 203) == 8 && tolvaric_dots_to_map(-1, 2, 203) == -6);
    /* -2000 x 203 / 1440 is about -281.9, and the fraction is cut off towards zero. */
    CHECK(tolvaric_map_to_dots(1440, 2, 203) == 203 && tolvaric_map_to_dots(-2000, 2, 203) == -281);
    CHECK(tolvaric_map_to_dots(5, 9, 203) == 1 && tolvaric_map_to_dots(0, 9, 203) == 0);
}

static void TestLists(void) {
    /* Filled with 9, a value the first list does not hold, to show which entries a call wrote. */
    long values[5] = {9, 9, 9, 9, 9};
    long result = -1;
    /* Three numbers need four entries, because a 0 closes the list. */
    CHECK(tolvaric_parse_list("1,2,3", 5, NULL, 0, &result) == 4 && result == TOLVARIC_SUCCESS);
    /* Room for three of the four entries: the count is returned and nothing is stored. */
    CHECK(tolvaric_parse_list("1,2,3", 5, values, 3, NULL) == 4 && values[0] == 9);
    CHECK(tolvaric_parse_list("1,2,3", 5, values, 5, NULL) == 4);
    /* The fifth entry keeps its 9, so the call wrote no more than the count it returned. */
    CHECK(values[0] == 1 && values[1] == 2 && values[2] == 3 && values[3] == 0 && values[4] == 9);
    /* Blanks around a number are skipped, and "9x" reads as 9. */
    CHECK(tolvaric_parse_list(" 7, -8 ,9x", 10, values, 5, NULL) == 4);
    CHECK(values[0] == 7 && values[1] == -8 && values[2] == 9 && values[3] == 0);
    /* An empty list still gives two entries, both 0, and NULL is allowed with length 0. */
    CHECK(tolvaric_parse_list(NULL, 0, values, 5, &result) == 2 && values[0] == 0 && values[1] == 0);
    CHECK(tolvaric_parse_list(NULL, 3, values, 5, &result) == 0 && result == TOLVARIC_E_ILLEGAL);
}

static void TestFont(void) {
    tolvaric_font* font = tolvaric_font_new();
    tolvaric_font_record a, b;
    /* The two records differ in every value, so a swapped or mixed pair cannot pass the comparison
       below. */
    const tolvaric_font_record first = {{1, 2, 3, 4, 5, 6}}, second = {{-1, -2, -3, -4, -5, -6}};
    CHECK(font != NULL);
    CHECK(tolvaric_font_get(font, &a, &b) == TOLVARIC_SUCCESS);
    /* A new font holds defaults before anything is set. */
    CHECK(a.value[0] == 1 && a.value[3] == 0 && a.value[5] == 1 && b.value[3] == 0 && b.value[4] == 1);
    CHECK(tolvaric_font_set(font, &first, &second) == TOLVARIC_SUCCESS);
    CHECK(tolvaric_font_get(font, &a, &b) == TOLVARIC_SUCCESS);
    CHECK(memcmp(&a, &first, sizeof a) == 0 && memcmp(&b, &second, sizeof b) == 0);
    CHECK(tolvaric_font_set(NULL, &first, &second) == TOLVARIC_E_ILLEGAL);
    CHECK(tolvaric_font_set(font, NULL, &second) == TOLVARIC_E_ILLEGAL);
    /* Both records are required, for reading as for setting. */
    CHECK(tolvaric_font_get(font, &a, NULL) == TOLVARIC_E_ILLEGAL);
    tolvaric_font_free(font);
}

#if !defined(_WIN32)
/* Counts the messages that arrived as posted; its address also serves as the context pointer that
   Handler checks. */
static int handled;
/* Counts a call only when the context and all three message values match, so anything garbled on
   the way shows as a missing count. */
static void Handler(void* context, unsigned int message, size_t wparam, ptrdiff_t lparam) {
    if (context == &handled && message == 0x400 && wparam == 7 && lparam == -7) ++handled;
}
#endif

static void TestWaits(void) {
    const unsigned long me = tolvaric_thread_id();
#if defined(_WIN32)
    /* Manual-reset events, one set and one not: a wait that succeeds leaves the first one set. */
    void* set = CreateEventA(NULL, TRUE, TRUE, NULL);
    void* unset = CreateEventA(NULL, TRUE, FALSE, NULL);
#else
    void* set = tolvaric_event_new(1, 1);
    void* unset = tolvaric_event_new(1, 0);
#endif
    CHECK(me != 0 && set != NULL && unset != NULL);
    /* Pumping and plain waits. */
    CHECK(tolvaric_wait_wpm(set, 1000, 0x400, 0x400, 0, me, 1, 0) == TOLVARIC_WAIT_OBJECT_0);
    /* A timeout of 0 only polls, so the test does not stall on an event that is never set. */
    CHECK(tolvaric_wait_wpm(unset, 0, 0x400, 0x400, 0, me, 1, 0) == TOLVARIC_WAIT_TIMEOUT);
    CHECK(tolvaric_wait_wpm(unset, 0, 0, 0, 0, me + 1, 0, 0) == TOLVARIC_WAIT_TIMEOUT);
    /* These calls return nothing that is checked; they show that sleeping and pumping come back
       with no message waiting. */
    tolvaric_sleep_wpm(1, 0x400, 0x400, 0, me, 1, 0);
    tolvaric_sleep_wpm(1, 0, 0, 0, me, 0, 0);
    tolvaric_process_messages(0x400, 0x400, 1, 1, 0);
#if defined(_WIN32)
    CloseHandle(set);
    CloseHandle(unset);
#else
    /* A message posted to this thread reaches its handler in a pass. */
    tolvaric_set_message_handler(Handler, &handled);
    CHECK(tolvaric_post_message(me, 0x400, 7, -7) != 0);
    /* Outside the range 0x400 to 0x400 that the next pass handles. */
    CHECK(tolvaric_post_message(me, 0x401, 7, -7) != 0);
    tolvaric_process_messages(0x400, 0x400, 0, 1, 0);
    CHECK(handled == 1);
    CHECK(tolvaric_wait_wpm(unset, 0, 0x401, 0x401, 0, me, 1, 0) == TOLVARIC_WAIT_TIMEOUT);
    /* The wait's range covers 0x401, which Handler does not count, so the count must stay at 1. */
    CHECK(handled == 1);
    /* Takes the handler away, so that the later waits cannot call it. */
    tolvaric_set_message_handler(NULL, NULL);
    CHECK(tolvaric_event_reset(set) && tolvaric_wait_wpm(set, 0, 0, 0, 0, me, 0, 0) == TOLVARIC_WAIT_TIMEOUT);
    CHECK(tolvaric_event_set(set) && tolvaric_wait_wpm(set, 0, 0, 0, 0, me, 0, 0) == TOLVARIC_WAIT_OBJECT_0);
    CHECK(tolvaric_event_free(set) && tolvaric_event_free(unset));
    /* The handle is used after its free on purpose: both calls have to recognise it as gone and
       report failure. */
    CHECK(!tolvaric_event_set(set) && tolvaric_wait_wpm(set, 0, 0, 0, 0, me, 0, 0) == TOLVARIC_WAIT_FAILED);
#endif
}

/* A job into a buffer of exactly its size (the size asked first), compared
   with the pinned file; a buffer one byte short is left as it was. */
static size_t FrameInto(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options, long ink, void* buffer,
                        size_t capacity, long* result, long* reason) {
    /* An ink of -1 stands for no second ink and picks the plain entry, so one set of helpers
       covers both entries. */
    return ink == -1 ? tolvaric_frame_job(bitmap, options, buffer, capacity, result, reason)
                     : tolvaric_frame_job_inks(bitmap, options, ink, buffer, capacity, result, reason);
}

static void ExpectJobInks(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options, long ink,
                          const char* pinned) {
    size_t expectedLength = 0, size;
    unsigned char* expected = ReadAll(Path(TOLVARIC_TESTDATA_DIR, pinned), &expectedLength);
    unsigned char* job;
    long result = -1, reason = -1;
    /* First call without a buffer: it gives the size, and has to report success as well. */
    size = FrameInto(bitmap, options, ink, NULL, 0, &result, &reason);
    CHECK(result == TOLVARIC_SUCCESS && reason == TOLVARIC_FRAME_OK);
    CHECK(expected != NULL && size == expectedLength);
    /* One byte beyond the job, which keeps its fill and so shows a write past the capacity. */
    job = (unsigned char*)malloc(size + 1);
    memset(job, 0xA5, size + 1);
    /* Result and reason are optional, so this call passes NULL for both. */
    CHECK(FrameInto(bitmap, options, ink, job, size - 1, NULL, NULL) == size);
    CHECK(job[0] == 0xA5 && job[size - 1] == 0xA5);
    CHECK(FrameInto(bitmap, options, ink, job, size, &result, &reason) == size);
    CHECK(result == TOLVARIC_SUCCESS && job[size] == 0xA5);
    CHECK(expected && memcmp(job, expected, size) == 0);
    free(job);
    free(expected);
}

static void ExpectJob(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options, const char* pinned) {
    ExpectJobInks(bitmap, options, -1, pinned);
}

/* A refusal: nothing written, 0 returned, and why. */
static void ExpectRefusedInks(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options, long ink, long why) {
    /* Filled with a pattern, so that the check can tell a refusal that wrote nothing from one that
       wrote a little. */
    unsigned char untouched[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    long result = -1, reason = -1;
    CHECK(FrameInto(bitmap, options, ink, untouched, sizeof untouched, &result, &reason) == 0);
    CHECK(result == TOLVARIC_E_ILLEGAL && reason == why);
    CHECK(untouched[0] == 0xA5);
    /* Whatever the reason, it needs a text a caller can show. */
    CHECK(strlen(tolvaric_frame_reason_text(reason)) > 0);
}

static void ExpectRefused(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options, long why) {
    ExpectRefusedInks(bitmap, options, -1, why);
}

/* Compares whole jobs with pinned files, then goes through the refusals one by one. The option
   block is shared by all cases and mostly reset by tolvaric_frame_defaults; where it is not, the
   case builds on the settings before it. */
static void TestFrame(void) {
    static const unsigned char prefix[] = {0x1B, 0x40};
    static const unsigned char suffix[] = {0x1B, 0x64, 0x03, 0x1D, 0x56, 0x01};
    tolvaric_bitmap* logo = tolvaric_bitmap_new();
    tolvaric_bitmap* logo8 = tolvaric_bitmap_new();
    tolvaric_bitmap* two = tolvaric_bitmap_new();
    tolvaric_bitmap* empty = tolvaric_bitmap_new();
    tolvaric_frame_options o;

    CHECK(tolvaric_bitmap_load_file(logo, Path(TOLVARIC_TESTDATA_DIR, "receipt-logo-1bit.bmp"), NULL) == 0);
    CHECK(tolvaric_bitmap_load_file(logo8, Path(TOLVARIC_TESTDATA_DIR, "receipt-logo-8bit.bmp"), NULL) == 0);
    CHECK(tolvaric_bitmap_load_file(two, Path(TOLVARIC_TESTDATA_DIR, "two-colour-8bit.bmp"), NULL) == 0);

    /* The jobs the framing and tool tests pin: a buffer that splits the bands,
       24-dot columns, a colour plane between a prefix and a suffix. */
    tolvaric_frame_defaults(&o);
    CHECK(o.preset == TOLVARIC_FRAME_RASTER && o.rows_per_band == 24 && o.color == -1 && o.max_band_bytes == 0);
    /* 255 rows would take all 150 in one band of 72 x 150 = 10800 bytes, so the limit of 4096 is
       what splits the job. */
    o.rows_per_band = 255;
    o.max_band_bytes = 4096;
    ExpectJob(logo, &o, "expected/receipt-logo-1bit.frame-raster.bin");
    tolvaric_frame_defaults(&o);
    o.preset = TOLVARIC_FRAME_COLUMN;
    o.max_band_bytes = 4096;
    ExpectJob(logo8, &o, "expected/receipt-logo-8bit.frame-column.bin");
    tolvaric_frame_defaults(&o);
    o.color = 0x0000FF;
    o.max_band_bytes = 4096;
    /* The options hold pointers to these arrays along with their lengths, so the arrays must live
       as long as the options are used. */
    o.job_prefix = prefix;
    o.job_prefix_length = sizeof prefix;
    o.job_suffix = suffix;
    o.job_suffix_length = sizeof suffix;
    ExpectJob(two, &o, "expected/two-colour-8bit.frame-raster-red.bin");
    /* Both planes on the same paper; raster and column cannot choose an ink. */
    o.color = -1;
    /* Prefix, suffix and band limit stay from the case above; only the plane and the preset
       change. */
    o.preset = TOLVARIC_FRAME_GRAPHICS;
    ExpectJobInks(two, &o, 0x0000FF, "expected/two-colour-8bit.frame-graphics.bin");
    o.preset = TOLVARIC_FRAME_RASTER;
    ExpectRefusedInks(two, &o, 0x0000FF, TOLVARIC_FRAME_TWO_INKS);
    o.preset = TOLVARIC_FRAME_COLUMN;
    ExpectRefusedInks(two, &o, 0x0000FF, TOLVARIC_FRAME_TWO_INKS);
    /* The text has to name the preset that can do it, so that a caller learns the way out. */
    CHECK(strstr(tolvaric_frame_reason_text(TOLVARIC_FRAME_TWO_INKS), "graphics") != NULL);

    tolvaric_frame_defaults(&o);
    o.preset = TOLVARIC_FRAME_COLUMN;
    o.bytes_per_column = 2;
    ExpectRefused(logo, &o, TOLVARIC_FRAME_BAD_BYTES_PER_COLUMN);
    tolvaric_frame_defaults(&o);
    /* A row of the logo is 72 bytes and its framing 8, so 79 is one byte short of a single row. */
    o.max_band_bytes = 8 + 71;
    ExpectRefused(logo, &o, TOLVARIC_FRAME_BUFFER_TOO_SMALL);
    tolvaric_frame_defaults(&o);
    o.color = 0x0000FF;  /* a 1-bit image has no colour plane */
    /* A plain raster call treats the missing plane as a success with no bands; a job without bands
       is refused. */
    ExpectRefused(logo, &o, TOLVARIC_FRAME_NO_BANDS);
    tolvaric_frame_defaults(&o);
    ExpectRefused(empty, &o, TOLVARIC_FRAME_NO_IMAGE);
    ExpectRefused(NULL, &o, TOLVARIC_FRAME_BAD_ARGUMENT);
    ExpectRefused(logo, NULL, TOLVARIC_FRAME_BAD_ARGUMENT);
    /* The rest of the block still holds the defaults, so the unknown preset alone causes the
       refusal. */
    o.preset = 7;
    ExpectRefused(logo, &o, TOLVARIC_FRAME_BAD_ARGUMENT);
    tolvaric_frame_defaults(&o);
    o.job_prefix_length = 2;  /* and no bytes */
    ExpectRefused(logo, &o, TOLVARIC_FRAME_BAD_ARGUMENT);
    /* Reasons outside the known range, below and above, still get a text. */
    CHECK(strlen(tolvaric_frame_reason_text(-1)) > 0 && strlen(tolvaric_frame_reason_text(999)) > 0);
    /* NULL is accepted and does nothing that is checked; the call just has to return. */
    tolvaric_frame_defaults(NULL);

    tolvaric_bitmap_free(logo);
    tolvaric_bitmap_free(logo8);
    tolvaric_bitmap_free(two);
    tolvaric_bitmap_free(empty);
}

int main(void) {
    TestTexts();
    TestLoadAndConvert();
    TestBadArguments();
    TestBitsOfSmallImage();
    TestBandsReused();
    TestUtf8Path();
    TestStretch();
    TestClaimBeyondTheData();
    TestFrame();
    TestBinary();
    TestStationsAndMaps();
    TestLists();
    TestFont();
    TestWaits();
    printf("%d checks, %d failed\n", checks, failures);
    /* Any failed check makes the exit code 1, which is how a test runner learns of it. */
    return failures == 0 ? 0 : 1;
}
