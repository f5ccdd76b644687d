/* tolvaric_image.h: the picture library's C interface, for every compiler
   and language. A picture (PNG, JPEG, GIF or BMP, in memory or in a file)
   is prepared for the printer into a BMP that the bitmap conversions load:
   1-bit white and black, or 8-bit white, black and one ink.

   The conventions are those of tolvaric.h (TOLVARIC_CALL, plain export
   names, size_t lengths, bytes out by the size-query pattern, no exception
   ever leaves an entry), with the picture library's own codes: every entry
   that gives a code gives TOLVARIC_IMAGE_OK or one of the errors below
   (tolvaric_image_error_text gives its text), a null object or required
   pointer TOLVARIC_IMAGE_E_BAD_OPTION. Each tolvaric_image object may be used by one thread at a
   time; different objects on different threads need no lock.

   Compiles as C89, C99 and C++. */
#ifndef TOLVARIC_IMAGE_C_H
#define TOLVARIC_IMAGE_C_H

#include <stddef.h>

#include "tolvaric/ImageExport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results: the same codes as tolvaric::image::Error. */
#define TOLVARIC_IMAGE_OK 0
#define TOLVARIC_IMAGE_E_NOT_A_PICTURE 1 /* not a PNG, JPEG, GIF or BMP file */
#define TOLVARIC_IMAGE_E_CORRUPT 2       /* truncated or corrupt */
#define TOLVARIC_IMAGE_E_UNSUPPORTED 3   /* a picture of a form that is not read */
#define TOLVARIC_IMAGE_E_TOO_LARGE 4     /* more pixels than the cap, before or after fitting */
#define TOLVARIC_IMAGE_E_OUT_OF_MEMORY 5
#define TOLVARIC_IMAGE_E_BAD_OPTION 6    /* an option or argument out of range, or a null handle */
#define TOLVARIC_IMAGE_E_CANNOT_OPEN 7   /* the file cannot be opened or read whole */
#define TOLVARIC_IMAGE_E_FRAME 8         /* the print job cannot be framed: the reason is a TOLVARIC_FRAME_ code */

#define TOLVARIC_IMAGE_DITHER_THRESHOLD 0
#define TOLVARIC_IMAGE_DITHER_OTSU 1
#define TOLVARIC_IMAGE_DITHER_BAYER4 2
#define TOLVARIC_IMAGE_DITHER_BAYER8 3
#define TOLVARIC_IMAGE_DITHER_FLOYD_STEINBERG 4
#define TOLVARIC_IMAGE_DITHER_ATKINSON 5
/* The default: Otsu when at least 90% of the pixels lie within 6 grey levels of the picture's 4 most frequent ones, else Floyd-Steinberg. */
#define TOLVARIC_IMAGE_DITHER_AUTO 6

/* Pixel layouts of tolvaric_image_prepare_pixels: bytes a pixel, 8 bits a channel. */
#define TOLVARIC_IMAGE_PIXELS_GREY 1
#define TOLVARIC_IMAGE_PIXELS_RGB 3
#define TOLVARIC_IMAGE_PIXELS_RGBA 4

/* two_colour: how a picture splits into two inks. By family (the default
   for any non-zero value but _NEAREST): each pixel the ink's or black's, its
   lightness dithered towards that ink alone, so a flat colour near the ink
   prints solid and a grey only black. Nearest: each pixel to the nearest of
   white, black and the ink, the error spread over the three. */
#define TOLVARIC_IMAGE_TWO_COLOUR_FAMILY 1
#define TOLVARIC_IMAGE_TWO_COLOUR_NEAREST 2

#define TOLVARIC_IMAGE_ALIGN_LEFT 0
#define TOLVARIC_IMAGE_ALIGN_CENTRE 1
#define TOLVARIC_IMAGE_ALIGN_RIGHT 2

/* The steps, in the order they run; tolvaric_image_options_init sets the
   defaults (no change but the auto dots). Colours are 0xRRGGBB. */
typedef struct tolvaric_image_options {
    unsigned long background; /* transparency is laid over this (0xFFFFFF) */
    int rotate;               /* clockwise degrees: 0, 90, 180, 270 */
    long width;               /* fit to this many dots, 1 to 65535; 0: no fitting */
    long paper_width;         /* 0, or the paper's dots: wider pictures shrink to it, narrower are padded */
    int align;                /* TOLVARIC_IMAGE_ALIGN_* on a wider paper */
    double brightness;        /* -255 to 255, added (0) */
    double contrast;          /* 0 to 10, about the middle grey (1) */
    double gamma;             /* 0.1 to 10, above 1 lightens (1) */
    int dither;               /* TOLVARIC_IMAGE_DITHER_* */
    int threshold;            /* for the threshold: grey below this is black, 0 to 256 (128) */
    int serpentine;           /* non-zero: error diffusion alternates its direction */
    int two_colour;           /* non-zero: white, black and `ink`: TOLVARIC_IMAGE_TWO_COLOUR_FAMILY (1) or _NEAREST */
    unsigned long ink;        /* the second ink (0xFF0000), neither white nor black */
    unsigned long pixel_cap;  /* pixels allowed before and after fitting (100000000) */
    long dpi;                 /* written into the BMP (203) */
} tolvaric_image_options;

typedef struct tolvaric_image tolvaric_image; /* holds the last prepared BMP and the last job */
struct tolvaric_frame_options; /* tolvaric.h: the framing of a job */

TOLVARIC_IMAGE_API void TOLVARIC_CALL tolvaric_image_options_init(tolvaric_image_options* options);
TOLVARIC_IMAGE_API tolvaric_image* TOLVARIC_CALL tolvaric_image_new(void); /* NULL when out of memory */
TOLVARIC_IMAGE_API void TOLVARIC_CALL tolvaric_image_free(tolvaric_image* image); /* NULL is allowed */

/* Prepare a picture; `options` NULL takes the defaults. On failure the
   object keeps the BMP it held. A path is UTF-8 on every platform (on
   Windows the wide-character file calls, so any file name opens). */
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_prepare_memory(tolvaric_image* image, const void* data,
                                                                           size_t length,
                                                                           const tolvaric_image_options* options);
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_prepare_file(tolvaric_image* image, const char* path_utf8,
                                                                         const tolvaric_image_options* options);
/* Decoded pixels: `channels` a TOLVARIC_IMAGE_PIXELS_* layout, rows top
   first and `stride` bytes apart, `length` the bytes at `pixels` (at least
   stride x (height - 1) + width x channels; nothing past them is read). */
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_prepare_pixels(tolvaric_image* image, const void* pixels,
                                                                          size_t length, int channels,
                                                                          unsigned long width, unsigned long height,
                                                                          size_t stride,
                                                                          const tolvaric_image_options* options);
/* For pixels handed over a strip of rows at a time (a browser copying
   them into a module's memory): 1 when tolvaric_image_prepare_pixels takes
   pixels `width` wide straight to their grey levels with `options` (one
   ink, unturned, at their own width), and then the levels of
   tolvaric_image_grey_levels, prepared as TOLVARIC_IMAGE_PIXELS_GREY, give
   the same BMP; 0 otherwise, and for options out of range. */
TOLVARIC_IMAGE_API int TOLVARIC_CALL tolvaric_image_reads_as_grey(unsigned long width,
                                                                 const tolvaric_image_options* options);
/* The grey levels of `rows` rows of pixels as tolvaric_image_prepare_pixels
   reads them (laid over `background`, 0xRRGGBB), one a pixel into `grey`,
   rows `width` apart; `grey_length` the bytes at `grey` (at least width x
   rows). TOLVARIC_IMAGE_E_BAD_OPTION, with nothing written, for a layout or
   a buffer that does not hold them. */
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_grey_levels(const void* pixels, size_t length, int channels,
                                                                unsigned long width, unsigned long rows, size_t stride,
                                                                unsigned long background, unsigned char* grey,
                                                                size_t grey_length);

/* What the last prepare on `image` tells beside its code, "" when nothing:
   for TOLVARIC_IMAGE_E_BAD_OPTION the field out of range and the values it
   takes ("gamma: from 0.1 to 10"); for TOLVARIC_IMAGE_E_TOO_LARGE the
   pixels and the cap; after success with the auto dots, which were chosen
   and why. Valid until the next call on `image`; never NULL. */
TOLVARIC_IMAGE_API const char* TOLVARIC_CALL tolvaric_image_detail(const tolvaric_image* image);

/* The held BMP file bytes, copied into `buffer` when `capacity` is enough;
   returns the size needed (0 when nothing is held or `image` is NULL). */
TOLVARIC_IMAGE_API size_t TOLVARIC_CALL tolvaric_image_bmp(const tolvaric_image* image, void* buffer,
                                                                  size_t capacity);
/* The same bytes where `image` holds them, for reading without a copy:
   `*size` gets their length. NULL and 0 when nothing is held or `image` is
   NULL; valid until the next prepare on `image` or its free. */
TOLVARIC_IMAGE_API const unsigned char* TOLVARIC_CALL tolvaric_image_bmp_data(const tolvaric_image* image,
                                                                             size_t* size);

/* A print job straight from a picture: the bytes that preparing, loading
   the BMP into a tolvaric_bitmap and tolvaric_frame_job with `frame` give,
   made in one pass (rows go from the decoder through every step in strips,
   the dots straight into bands; a PNG and an unturned JPEG are never held
   whole; a JPEG that shrinks 2 times or more is decoded at 1/2, 1/4 or 1/8
   of its size, as preparing decodes it). With two inks and frame->color -1
   the job holds both planes, which only TOLVARIC_FRAME_GRAPHICS prints
   (the other presets refuse it, TOLVARIC_FRAME_TWO_INKS); a colour picks
   one plane. tolvaric_image_detail says more after a refusal, or which
   dots auto chose. `options` NULL takes the
   defaults, `frame` NULL those of tolvaric_frame_defaults. *reason (when
   `reason` is not NULL) gets TOLVARIC_FRAME_OK, or with
   TOLVARIC_IMAGE_E_FRAME the TOLVARIC_FRAME_ code of the refusal. On
   failure the object keeps the job it held. */
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_job_memory(tolvaric_image* image, const void* data,
                                                                size_t length, const tolvaric_image_options* options,
                                                                const struct tolvaric_frame_options* frame, long* reason);
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_job_file(tolvaric_image* image, const char* path_utf8,
                                                              const tolvaric_image_options* options,
                                                              const struct tolvaric_frame_options* frame, long* reason);
/* Non-zero: the jobs this object makes may take a second thread for a
   picture of more than 4 million pixels (the same bytes); 0 (the default)
   keeps every step in the calling thread. */
TOLVARIC_IMAGE_API void TOLVARIC_CALL tolvaric_image_set_threads(tolvaric_image* image, int threads);
/* The held job's bytes, copied into `buffer` when `capacity` is enough;
   returns the size needed (0 when no job is held or `image` is NULL). */
TOLVARIC_IMAGE_API size_t TOLVARIC_CALL tolvaric_image_job(const tolvaric_image* image, void* buffer,
                                                           size_t capacity);

/* Printable dots of a 58, 80 or 112 mm roll at 180 or 203 dpi; 0 otherwise. */
TOLVARIC_IMAGE_API long TOLVARIC_CALL tolvaric_image_paper_width(long millimetres, long dpi);

/* Static text, never NULL. */
TOLVARIC_IMAGE_API const char* TOLVARIC_CALL tolvaric_image_error_text(long error);

#ifdef __cplusplus
}
#endif

#endif
