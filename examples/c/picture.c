/* Any picture through the picture library: prepared for 80 mm paper, then
   loaded and converted into raster bands as a BMP is.
     tolvaric_picture_example PICTURE [BANDS.bin]
   cc -std=c99 picture.c $(pkg-config --cflags --libs tolvaric_image) */
#include <stdio.h>
#include <stdlib.h>

#include <tolvaric/tolvaric.h>
#include <tolvaric/tolvaric_image.h>

/* Takes one picture through both libraries: the picture library turns it into a BMP in memory,
   then the bitmap object loads that BMP and converts it into 24-row bands, which go raw to the
   optional second file. The BMP buffer is the only thing handed from one library to the other. A
   wrong argument count returns 2, and a failed step returns 1. */
int main(int argc, char** argv) {
    tolvaric_image_options options;
    tolvaric_image* image;
    tolvaric_bitmap* bitmap;
    tolvaric_bands* bands;
    unsigned char* bmp;
    size_t size, i;
    long result, extended = 0;
    FILE* out = NULL;

    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PICTURE [BANDS.bin]\n", argv[0]);
        return 2;
    }
    tolvaric_image_options_init(&options); /* the auto dots */
    options.paper_width = tolvaric_image_paper_width(80, 203);
    image = tolvaric_image_new();
    if (!image) return 1;
    result = tolvaric_image_prepare_file(image, argv[1], &options);
    if (result != TOLVARIC_IMAGE_OK) {
        fprintf(stderr, "%s: %s %s\n", argv[1], tolvaric_image_error_text(result), tolvaric_image_detail(image));
        return 1;
    }
    /* The first call, with no buffer, gives the size to allocate; the second fills the buffer. */
    size = tolvaric_image_bmp(image, NULL, 0);
    bmp = (unsigned char*)malloc(size);
    if (!bmp) return 1;
    tolvaric_image_bmp(image, bmp, size);
    tolvaric_image_free(image);

    bitmap = tolvaric_bitmap_new();
    bands = tolvaric_bands_new();
    if (!bitmap || !bands) return 1;
    result = tolvaric_bitmap_load_memory(bitmap, (const char*)bmp, size, &extended);
    /* The conversion below works from the bitmap object, so bmp can go whether or not the load
       succeeded. */
    free(bmp);
    if (result == TOLVARIC_SUCCESS) result = tolvaric_bitmap_raster(bitmap, 24, -1, bands);
    if (result != TOLVARIC_SUCCESS || tolvaric_bands_count(bands) == 0) {
        fprintf(stderr, "%s: %s\n", argv[1], tolvaric_result_text(result));
        return 1;
    }
    if (argc == 3 && !(out = fopen(argv[2], "wb"))) return 1;
    for (i = 0; i < tolvaric_bands_count(bands); ++i) {
        size_t length;
        const unsigned char* band = tolvaric_bands_at(bands, i, &length);
        if (out && fwrite(band, 1, length, out) != length) return 1;
    }
    printf("%ld x %ld dots, %lu raster bands\n", tolvaric_bitmap_width(bitmap), tolvaric_bitmap_height(bitmap),
           (unsigned long)tolvaric_bands_count(bands));
    /* Buffered bytes may be written only at the close, so its failure counts as a failed write. */
    if (out && fclose(out) != 0) return 1;
    tolvaric_bands_free(bands);
    tolvaric_bitmap_free(bitmap);
    return 0;
}
