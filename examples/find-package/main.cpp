// Loads a BMP through the installed library and converts it to raster bands.
#include <cstdio>

#include <tolvaric/PtrTransBitmap.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvaric_consumer FILE.bmp\n");
        return 2;
    }
    CPtrTransBitmap bitmap;
    long extended = 0;
    const long result = bitmap.SetBitmap(argv[1], extended);
    if (result != OPOS_SUCCESS) {
        std::fprintf(stderr, "%s: load failed with %ld (extended %ld)\n", argv[1], result, extended);
        return 1;
    }
    CStringArray bands;
    bitmap.TransToRaster(bands, 24, -1);
    std::printf("%ld x %ld, %ld bits per pixel, %d raster bands\n", bitmap.GetWidth(), bitmap.GetHeight(),
                bitmap.GetBitCount(), bands.GetSize());
    return 0;
}
