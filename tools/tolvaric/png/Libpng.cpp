/*
 * Encodes a picture of palette indexes into a PNG in memory through libpng's simplified API, or
 * gives libpng's message as the error.
 */
#include <png.h>

#include <cstdlib>

#include "../Preview.h"

namespace tool {

bool PngAvailable() { return true; }

bool EncodePng(const DotPicture& picture, std::string& png, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    // Every pixel must be 0 to 3, an index into these entries.
    image.colormap_entries = 4;
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, picture.palette)) {
        error = image.message;
        return false;
    }
    png.assign(size, '\0');
    if (!png_image_write_to_memory(&image, &png[0], &size, 0, picture.pixels.data(), 0, picture.palette)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // The second call sets size to the bytes it wrote, so any spare room is cut off.
    png.resize(size);
    return true;
}

}  // namespace tool
