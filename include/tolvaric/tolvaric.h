/* Tolvaric's C interface: BMP images turned into printer bit-image bands,
   and the helpers of printer service code, callable from any compiler and
   any language that calls C (C89 and up, C++, MSVC, C#, Python).

   Conventions, shared by the headers of libraries built on this one:
   - Every entry is TOLVARIC_CALL (__cdecl on Windows), exported under its
     plain name. Lengths are size_t; values and result codes are long.
   - Results are the OPOS codes below. An entry that gives a code gives
     TOLVARIC_E_ILLEGAL for a null object or required pointer and leaves
     everything as it was; one that gives a value gives 0 or null. Exhausted
     memory gives TOLVARIC_E_FAILURE; no exception ever leaves an entry.
   - A pointer to input bytes may be null when their length is 0.
   - Bytes out go into the caller's buffer: size_t f(..., void* buffer,
     size_t capacity) returns the size needed and writes only when it fits
     in `capacity`, so a first call with a null buffer asks for the size.
   - Threads: an object (bitmap, bands) is used by one thread at a time;
     different objects on different threads need no lock. A font holder
     may be shared: its get and set are each one step as the other threads
     see it. Everything else keeps no state.
   - Text is UTF-8. The strings the library returns are static: never
     freed, never null. */
#ifndef TOLVARIC_TOLVARIC_H
#define TOLVARIC_TOLVARIC_H

#include <stddef.h>

#include "tolvaric/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes, the values of the OPOS standard. */
#define TOLVARIC_SUCCESS 0L        /* the operation did what was asked */
#define TOLVARIC_E_ILLEGAL 106L    /* an argument or the held data does not allow it */
#define TOLVARIC_E_NOEXIST 109L    /* the file cannot be opened */
#define TOLVARIC_E_FAILURE 111L    /* out of memory */
#define TOLVARIC_E_EXTENDED 114L   /* failed for the reason in the extended code */
#define TOLVARIC_EPTR_BADFORMAT 207L /* extended code: not a bitmap of a form taken */

/* A name and a meaning for a result or extended code, e.g.
   "OPOS_E_ILLEGAL (106): an argument or the held data does not allow the
   operation"; a text that says so for a code the library never gives. */
TOLVARIC_API const char* TOLVARIC_CALL tolvaric_result_text(long result);
/* The library's version, "MAJOR.MINOR.PATCH". */
TOLVARIC_API const char* TOLVARIC_CALL tolvaric_version(void);

/* ---- Bitmaps and their bands ----
   A bitmap holds one BMP image (uncompressed, 1 to 32 bits per pixel,
   the 12-byte core header or an info header of 16 bytes or more); a load
   replaces it whole or leaves it as it was. The conversions turn it into
   bands, the top of the picture first, every byte eight dots with the first
   in bit 7 and a 1 bit printed:
   - raster: rows_per_band rows a band, (width + 7) / 8 bytes a row;
   - column: bands of 8 x bytes_per_column rows laid out column by column,
     bytes_per_column bytes a column from the top down, column_count
     columns (0: the width); the last band has only the bytes its rows need
     unless full_last_band is non-zero.
   color -1 asks for every dark dot (black and white); any other value is
   the colour red + 256 x green + 65536 x blue of the palette entries whose
   dots are wanted (4- and 8-bit images). Results, extended codes and band
   bytes are those of CPtrTransBitmap for the same call. */
typedef struct tolvaric_bitmap tolvaric_bitmap;
typedef struct tolvaric_bands tolvaric_bands;

/* An empty bitmap; null when out of memory. Free it with tolvaric_bitmap_free. */
TOLVARIC_API tolvaric_bitmap* TOLVARIC_CALL tolvaric_bitmap_new(void);
/* Null is allowed. */
TOLVARIC_API void TOLVARIC_CALL tolvaric_bitmap_free(tolvaric_bitmap* bitmap);

/* TOLVARIC_SUCCESS; TOLVARIC_E_NOEXIST when the file cannot be opened;
   TOLVARIC_E_EXTENDED with *extended TOLVARIC_EPTR_BADFORMAT when it is not
   a bitmap taken. *extended is 0 otherwise; `extended` may be null. The
   path is UTF-8 on every platform. */
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_load_file(tolvaric_bitmap* bitmap, const char* path_utf8,
                                                          long* extended);
/* The same from the bytes of a BMP file in memory (copied). */
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_load_memory(tolvaric_bitmap* bitmap, const void* data,
                                                            size_t length, long* extended);

/* The held image's header fields; 0 when no image is held or the bitmap is
   null. The height is negative for an image stored top row first. */
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_width(const tolvaric_bitmap* bitmap);
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_height(const tolvaric_bitmap* bitmap);
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_bit_count(const tolvaric_bitmap* bitmap);

/* The held image as BMP file bytes, which load again to the same image;
   returns the size needed (0 when no image is held). */
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_bitmap_save(const tolvaric_bitmap* bitmap, void* buffer,
                                                       size_t capacity);

/* Scales the held image to width x height pixels, smoothed when smooth is
   non-zero, at its bit depth and header form. TOLVARIC_E_ILLEGAL when no
   image is held or the size or depth cannot be scaled; the image is kept
   on every failure. */
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_stretch(tolvaric_bitmap* bitmap, long width, long height,
                                                        int smooth);

/* Replace what `out` held with the bands of the held image. TOLVARIC_E_ILLEGAL
   for a band size below 1, when no image is held, and for a picture that
   claims far more than its data: bands past 16 bytes for each byte of bit
   data plus 64 MiB (each band counted 16 bytes more) are not made. The
   conversions take 1-, 4- and 8-bit images only: any other depth (a 24-bit
   BMP, say) gives TOLVARIC_SUCCESS and no band, so check
   tolvaric_bands_count, and prepare such a picture first (tolvaric_image.h).
   After a failure `out` holds no band. */
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_raster(tolvaric_bitmap* bitmap, long rows_per_band, long color,
                                                       tolvaric_bands* out);
TOLVARIC_API long TOLVARIC_CALL tolvaric_bitmap_column(tolvaric_bitmap* bitmap, long bytes_per_column,
                                                       long column_count, int full_last_band, long color,
                                                       tolvaric_bands* out);

/* Bands in one buffer that each conversion into them reuses: converting
   pictures of the same size again allocates nothing. Null when out of
   memory; free with tolvaric_bands_free (null is allowed). */
TOLVARIC_API tolvaric_bands* TOLVARIC_CALL tolvaric_bands_new(void);
TOLVARIC_API void TOLVARIC_CALL tolvaric_bands_free(tolvaric_bands* bands);
/* How many bands; 0 for null. */
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_bands_count(const tolvaric_bands* bands);
/* Band `index`, valid until the next conversion into `bands` or its free;
   *length (when `length` is not null) gets its length. Null, and a length
   of 0, when there is no such band. */
TOLVARIC_API const unsigned char* TOLVARIC_CALL tolvaric_bands_at(const tolvaric_bands* bands, size_t index,
                                                                  size_t* length);

/* ---- Print jobs ----
   The bands of the held image framed into the bytes of a whole job, each
   band behind a header whose size fields come from that band, so that they
   always match its data (bytes in hex, numbers little-endian, 16 bits):
   - TOLVARIC_FRAME_RASTER: per band 1D 76 30 00 xL xH yL yH, then the band
     (x bytes a row, y rows of that band);
   - TOLVARIC_FRAME_COLUMN: 1B 33 n at the start (line spacing n, the band
     height: 8 or 24 dots); per band 1B 2A m nL nH, the band, 0A (m 21 for
     24-dot bands, 01 for 8-dot ones, 20 and 00 at single density, which
     prints each column two dots wide; n columns); 1B 32 at the end.
   - TOLVARIC_FRAME_GRAPHICS: per band, each plane stored (the black one
     first) as 1D 28 4C pL pH 30 70 30 01 01 c xL xH yL yH and its rows
     ((x + 7) / 8 bytes a row; c 31 black, 32 the ink; x dots across, y rows;
     p = 10 + the plane's bytes, at most 65535), then 1D 28 4C 02 00 30 32,
     which prints both planes on the same paper. Bands take no more rows
     than p holds, and with max_band_bytes count every store with the print.
   job_prefix comes first and job_suffix last (for example 1B 40 to
   initialise, and a feed and a cut). With max_band_bytes not 0, no band
   with its header is larger: raster bands take the most rows that fit, at
   most rows_per_band; column bands are 24 dots high when bytes_per_column
   is 3 and they fit, else 8. Column bands are always whole, the last one
   too. A band of more than 65535 rows, bytes a row or columns is refused.
   Two inks print only with TOLVARIC_FRAME_GRAPHICS (tolvaric_frame_job_inks):
   the other presets cannot choose an ink and refuse them. */
#define TOLVARIC_FRAME_RASTER 0
#define TOLVARIC_FRAME_COLUMN 1
#define TOLVARIC_FRAME_GRAPHICS 2

typedef struct tolvaric_frame_options {
    int preset;                /* TOLVARIC_FRAME_RASTER, _COLUMN or _GRAPHICS */
    long rows_per_band;        /* raster and graphics: the most rows a band */
    long bytes_per_column;     /* column: 3 (24-dot bands) or 1 (8-dot bands) */
    long column_count;         /* column: columns a band, 0 for the width */
    int single_density;        /* column: non-zero for single density */
    long color;                /* -1 every dark dot, or a palette colour as the conversions take it */
    long max_band_bytes;       /* the most bytes of a band with its header; 0 for no limit */
    const void* job_prefix;    /* may be null when its length is 0 */
    size_t job_prefix_length;
    const void* job_suffix;
    size_t job_suffix_length;
} tolvaric_frame_options;

/* Why a job was not made: TOLVARIC_FRAME_OK when it was. */
#define TOLVARIC_FRAME_OK 0L
#define TOLVARIC_FRAME_NO_IMAGE 1L            /* no image is held */
#define TOLVARIC_FRAME_BAD_ROWS_PER_BAND 2L   /* below 1 */
#define TOLVARIC_FRAME_BAD_BYTES_PER_COLUMN 3L /* the column preset takes 1 or 3 */
#define TOLVARIC_FRAME_BAD_COLUMN_COUNT 4L    /* negative, or narrower than the image */
#define TOLVARIC_FRAME_BAD_MAX_BAND_BYTES 5L  /* negative */
#define TOLVARIC_FRAME_NO_DOTS 6L             /* less than one dot wide */
#define TOLVARIC_FRAME_TOO_WIDE 7L            /* more than 65535 bytes a row or columns */
#define TOLVARIC_FRAME_BAND_TOO_TALL 8L       /* a band of more than 65535 rows */
#define TOLVARIC_FRAME_BUFFER_TOO_SMALL 9L    /* max_band_bytes leaves no room for one row or 8-dot band */
#define TOLVARIC_FRAME_CONVERSION_FAILED 12L  /* the conversion refused the image */
#define TOLVARIC_FRAME_NO_BANDS 13L           /* the conversion gave no band (bit depth, no rows) */
#define TOLVARIC_FRAME_JOB_TOO_LARGE 14L      /* past 2 GiB */
#define TOLVARIC_FRAME_BAD_ARGUMENT 15L       /* a null object or pointer, or an unknown preset */
#define TOLVARIC_FRAME_NO_MEMORY 16L          /* memory ran out (the result is TOLVARIC_E_FAILURE) */
#define TOLVARIC_FRAME_TWO_INKS 17L           /* an ink plane needs TOLVARIC_FRAME_GRAPHICS */

/* The defaults: raster, 24 rows a band, 3 bytes a column, the image's
   width, double density, every dark dot, no limit, no prefix or suffix. */
TOLVARIC_API void TOLVARIC_CALL tolvaric_frame_defaults(tolvaric_frame_options* options);
/* The whole job into `buffer`, with the size-query pattern; each call
   converts the held image again. *result (when `result` is not null) gets
   TOLVARIC_SUCCESS, TOLVARIC_E_ILLEGAL when the job is refused (then 0 is
   returned and *reason says why) or TOLVARIC_E_FAILURE; *reason (when
   `reason` is not null) gets a TOLVARIC_FRAME_ code. */
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_frame_job(tolvaric_bitmap* bitmap, const tolvaric_frame_options* options,
                                                     void* buffer, size_t capacity, long* result, long* reason);
/* The same for a two-ink picture: the black plane as options->color gives
   it (-1: every dark dot that is not the ink) and the plane of the colour
   value `ink` in the second ink; `ink` -1 is tolvaric_frame_job. Presets
   other than TOLVARIC_FRAME_GRAPHICS refuse an ink (TOLVARIC_FRAME_TWO_INKS). */
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_frame_job_inks(tolvaric_bitmap* bitmap,
                                                          const tolvaric_frame_options* options, long ink,
                                                          void* buffer, size_t capacity, long* result, long* reason);
/* What a TOLVARIC_FRAME_ code means; static, never null. */
TOLVARIC_API const char* TOLVARIC_CALL tolvaric_frame_reason_text(long reason);

/* ---- BinaryConversion text ----
   mode 0 the bytes themselves, 1 two characters 0x30 + nibble a byte,
   2 three decimal digits a byte; other modes give nothing. *result (when
   `result` is not null) gets the code: decoding gives TOLVARIC_E_ILLEGAL
   for text that does not decode, and then still the full length, with
   zeros from the first bad pair or group on. */
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_binary_encode(long mode, const void* data, size_t length, char* text,
                                                         size_t capacity, long* result);
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_binary_decode(long mode, const char* text, size_t length, void* data,
                                                         size_t capacity, long* result);

/* ---- Stations and map modes ----
   Station codes 2 receipt, 4 slip, 1 journal are the indices 0, 1, 2; the
   two-station codes 0x8003, 0x8005, 0x8006 the index pairs (0, 2), (1, 2),
   (1, 0); second_index -2 names no second station. Map modes: 1 dots,
   2 twips, 3 thousandths of an inch, 4 hundredths of a millimetre. */
TOLVARIC_API long TOLVARIC_CALL tolvaric_station_index(long station);      /* 0 for an unknown code */
TOLVARIC_API long TOLVARIC_CALL tolvaric_station_code(long index, long second_index); /* -1 when none */
TOLVARIC_API long TOLVARIC_CALL tolvaric_dots_to_map(long dots, long map_mode, long dots_per_inch);
TOLVARIC_API long TOLVARIC_CALL tolvaric_map_to_dots(long value, long map_mode, long dots_per_inch);

/* ---- Comma lists ----
   The numbers of a list like "1,2,3" (as atol reads each entry) and a
   closing 0; returns the elements needed, entries + 1, and fills `values`
   only when `capacity` holds them all. *result: TOLVARIC_SUCCESS, or
   TOLVARIC_E_ILLEGAL for a null list of some length. */
TOLVARIC_API size_t TOLVARIC_CALL tolvaric_parse_list(const char* list, size_t length, long* values,
                                                      size_t capacity, long* result);

/* ---- Font holder ----
   Two records of six values whose meaning is the caller's; a new holder has
   1, 1, 1, 0, 1, 1 in both. */
typedef struct tolvaric_font tolvaric_font;
typedef struct tolvaric_font_record {
    long value[6];
} tolvaric_font_record;

TOLVARIC_API tolvaric_font* TOLVARIC_CALL tolvaric_font_new(void); /* null when out of memory */
TOLVARIC_API void TOLVARIC_CALL tolvaric_font_free(tolvaric_font* font); /* null is allowed */
TOLVARIC_API long TOLVARIC_CALL tolvaric_font_set(tolvaric_font* font, const tolvaric_font_record* first,
                                                  const tolvaric_font_record* second);
TOLVARIC_API long TOLVARIC_CALL tolvaric_font_get(const tolvaric_font* font, tolvaric_font_record* first,
                                                  tolvaric_font_record* second);

/* ---- Waits that keep the calling thread's messages flowing ----
   On the thread thread_id (tolvaric_thread_id), they wait in slices of at
   most 20 ms and before each take the messages numbered first_message to
   last_message (none when both are 0), dispatching them, or dropping
   keyboard and mouse input when discard or discard2 is non-zero; with
   all_messages non-zero a pass takes every such message, otherwise one.
   On any other thread they are plain waits. On Windows the handle is the
   system's; elsewhere it is an event of tolvaric_event_new. */
#define TOLVARIC_WAIT_OBJECT_0 0UL
#define TOLVARIC_WAIT_TIMEOUT 258UL
#define TOLVARIC_WAIT_FAILED 0xFFFFFFFFUL
#define TOLVARIC_INFINITE 0xFFFFFFFFUL

TOLVARIC_API unsigned long TOLVARIC_CALL tolvaric_thread_id(void);
TOLVARIC_API void TOLVARIC_CALL tolvaric_sleep_wpm(unsigned long time_ms, unsigned int first_message,
                                                   unsigned int last_message, int discard, unsigned long thread_id,
                                                   int all_messages, int discard2);
/* The wait's result: TOLVARIC_WAIT_OBJECT_0, TOLVARIC_WAIT_TIMEOUT, TOLVARIC_WAIT_FAILED. */
TOLVARIC_API unsigned long TOLVARIC_CALL tolvaric_wait_wpm(void* handle, unsigned long time_ms,
                                                           unsigned int first_message, unsigned int last_message,
                                                           int discard, unsigned long thread_id, int all_messages,
                                                           int discard2);
/* One pass over the calling thread's messages, as the waits make before each slice. */
TOLVARIC_API void TOLVARIC_CALL tolvaric_process_messages(unsigned int first_message, unsigned int last_message,
                                                          int discard, int all_messages, int discard2);

#if !TOLVARIC_WIN32
/* Outside Windows the library keeps each thread's message queue and its
   event objects itself (Windows callers use the system's). */

/* Called on the queue's thread for each message that a wait dispatches. */
typedef void(TOLVARIC_CALL* tolvaric_message_handler)(void* context, unsigned int message, size_t wparam,
                                                      ptrdiff_t lparam);
/* The calling thread's handler; null drops dispatched messages. */
TOLVARIC_API void TOLVARIC_CALL tolvaric_set_message_handler(tolvaric_message_handler handler, void* context);
/* Queues a message for the thread thread_id, from any thread; 0 when that
   thread has no queue (it has none until it calls tolvaric_thread_id or a
   wait) or its queue is full. */
TOLVARIC_API int TOLVARIC_CALL tolvaric_post_message(unsigned long thread_id, unsigned int message, size_t wparam,
                                                     ptrdiff_t lparam);
/* An event; a manual-reset one stays set until reset, an automatic one is
   reset by the wait it ends. Null when out of memory. */
TOLVARIC_API void* TOLVARIC_CALL tolvaric_event_new(int manual_reset, int initially_set);
/* Each returns 0 when `event` is not an open event. */
TOLVARIC_API int TOLVARIC_CALL tolvaric_event_set(void* event);
TOLVARIC_API int TOLVARIC_CALL tolvaric_event_reset(void* event);
TOLVARIC_API int TOLVARIC_CALL tolvaric_event_free(void* event);
#endif

#ifdef __cplusplus
}
#endif

#endif
