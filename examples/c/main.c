/* The common road through the C interface: load a BMP, convert it into
   raster bands, use the bands (here: print their sizes, or write them raw).
     tolvaric_c_example IMAGE.bmp [BANDS.bin] */
#include <stdio.h>

#include <tolvaric/tolvaric.h>

int main(int argc, char** argv) {
    tolvaric_bitmap* bitmap;
    tolvaric_bands* bands;
    long extended = 0, result, bytesPerRow;
    size_t i;
    FILE* out = NULL;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s IMAGE.bmp [BANDS.bin]\n", argv[0]);
        return 2;
    }
    bitmap = tolvaric_bitmap_new();
    bands = tolvaric_bands_new(); /* reuse it for every picture: no allocation once it is large enough */
    if (!bitmap || !bands) return 1;

    result = tolvaric_bitmap_load_file(bitmap, argv[1], &extended);
    if (result != TOLVARIC_SUCCESS) {
        /* e.g. "OPOS_E_EXTENDED (114): ..." and "OPOS_EPTR_BADFORMAT (207): ..." */
        fprintf(stderr, "%s: %s\n", argv[1], tolvaric_result_text(result));
        if (extended) fprintf(stderr, "%s: %s\n", argv[1], tolvaric_result_text(extended));
        return 1;
    }
    if (tolvaric_bitmap_width(bitmap) > 576) /* fit the paper first, if needed */
        tolvaric_bitmap_stretch(bitmap, 576, tolvaric_bitmap_height(bitmap) * 576 / tolvaric_bitmap_width(bitmap), 0);

    /* 24 rows a band; -1: every dark dot. */
    result = tolvaric_bitmap_raster(bitmap, 24, -1, bands);
    if (result != TOLVARIC_SUCCESS) {
        fprintf(stderr, "%s: %s\n", argv[1], tolvaric_result_text(result));
        return 1;
    }
    if (tolvaric_bands_count(bands) == 0) {
        /* The conversions give no bands, with success, for depths other than 1, 4 and 8. */
        fprintf(stderr, "%s: no bands: a %ld-bit image; prepare it first (tolvaric_image.h, or 'tolvaric prepare')\n",
                argv[1], tolvaric_bitmap_bit_count(bitmap));
        return 1;
    }
    if (argc == 3 && !(out = fopen(argv[2], "wb"))) {
        fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    bytesPerRow = (tolvaric_bitmap_width(bitmap) + 7) / 8;
    printf("%ld x %ld, %ld bits per pixel, %lu raster bands\n", tolvaric_bitmap_width(bitmap),
           tolvaric_bitmap_height(bitmap), tolvaric_bitmap_bit_count(bitmap), (unsigned long)tolvaric_bands_count(bands));
    for (i = 0; i < tolvaric_bands_count(bands); ++i) {
        size_t length;
        const unsigned char* band = tolvaric_bands_at(bands, i, &length);
        /* bytesPerRow x rows; bit 7 is the leftmost dot, 1 prints: send your
           printer's raster command, then these bytes. */
        if (out && fwrite(band, 1, length, out) != length) return 1;
        if (i == 0) printf("band 0: %lu bytes, %ld rows\n", (unsigned long)length, (long)(length / (size_t)bytesPerRow));
    }
    if (out && fclose(out) != 0) return 1;
    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(bitmap);
    return 0;
}
