// Prepares a picture through the installed picture library and converts it
// to raster bands through the installed core.
#include <cstdio>
#include <vector>

#include <tolvaric/Image.h>
#include <tolvaric/PtrTransBitmap.h>

// Takes one picture file through both libraries: it is prepared as a BMP in memory, loaded into a
// bitmap object and converted to raster bands, whose number is printed with the image size. Each
// step needs the one before it, so a failed preparation or load ends the program with 1, and wrong
// usage with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvaric_consumer PICTURE\n");
        return 2;
    }
    tolvaric::image::Options options;        // Floyd-Steinberg dots, no fitting
    options.paperWidth = tolvaric::image::PaperWidth(80, 203);
    std::vector<std::uint8_t> bmp;
    const tolvaric::image::Error error = tolvaric::image::PrepareFile(argv[1], options, bmp);
    if (error != tolvaric::image::Error::None) {
        std::fprintf(stderr, "%s: %s\n", argv[1], tolvaric::image::ErrorText(error));
        return 1;
    }
    CPtrTransBitmap bitmap;
    long extended = 0;
    const long result = bitmap.SetBitmap(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()), extended);
    if (result != OPOS_SUCCESS) {
        std::fprintf(stderr, "%s: load failed with %ld (extended %ld)\n", argv[1], result, extended);
        return 1;
    }
    CStringArray bands;
    // A band gets at most 24 rows, and -1 as the colour prints every dark dot.
    bitmap.TransToRaster(bands, 24, -1);
    std::printf("%ld x %ld, %ld bits per pixel, %d raster bands\n", bitmap.GetWidth(), bitmap.GetHeight(),
                bitmap.GetBitCount(), bands.GetSize());
    return 0;
}
