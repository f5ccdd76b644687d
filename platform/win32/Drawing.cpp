#include "platform/Drawing.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/BmpLayout.h"

namespace tolvaric {
namespace platform {

namespace {

// A BITMAPINFO with room for the colour table of its depth, uncompressed.
std::vector<unsigned char> Format(int32_t width, int32_t height, int bitCount) {
    std::vector<unsigned char> bytes(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * bmp::FullTableEntries(bitCount), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    return bytes;
}

// An off-screen target in the display's colour format, with its device
// resources, all released by the destructor.
class Canvas {
public:
    Canvas(int32_t width, int32_t height) : height_(height) {
        // There is no window of ours: the screen's context, whose colour format a
        // memory context shares (one made from nothing would be 1 bit deep).
        screen_ = GetDC(nullptr);
        if (screen_) memory_ = CreateCompatibleDC(screen_);
        if (memory_) target_ = CreateCompatibleBitmap(screen_, width, height);
        if (target_) previous_ = SelectObject(memory_, target_);
        if (!previous_) {
            Release();
            throw std::bad_alloc();
        }
    }
    ~Canvas() { Release(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Memory() const { return memory_; }

    // GetDIBits wants its bitmap out of every device context.
    void Deselect() {
        if (previous_) {
            SelectObject(memory_, previous_);
            previous_ = nullptr;
        }
    }

    // With no bits, fills in the format's image size and colour table;
    // otherwise reads the rows. The number of rows read, 0 on a failure.
    int Read(BITMAPINFO* format, void* bits) {
        Deselect();
        return GetDIBits(memory_, target_, 0, static_cast<UINT>(height_), bits, format, DIB_RGB_COLORS);
    }

private:
    void Release() {
        // The memory context goes before the bitmap, so the bitmap is never
        // deleted while selected into a live context; the screen's goes last.
        Deselect();
        if (memory_) DeleteDC(memory_);
        if (target_) DeleteObject(target_);
        if (screen_) ReleaseDC(nullptr, screen_);
    }

    int32_t height_;
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP target_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

bool DrawScaled(const DrawSource& source, const DrawTarget& target) {
    std::vector<unsigned char> sourceFormat =
        Format(source.width, source.topDown ? -source.rows : source.rows, source.bitCount);
    auto* sourceInfo = reinterpret_cast<BITMAPINFO*>(sourceFormat.data());
    for (int i = 0; i < bmp::FullTableEntries(source.bitCount); ++i) {
        RGBQUAD& entry = sourceInfo->bmiColors[i];
        entry.rgbBlue = static_cast<BYTE>(source.palette[i]);
        entry.rgbGreen = static_cast<BYTE>(source.palette[i] >> 8);
        entry.rgbRed = static_cast<BYTE>(source.palette[i] >> 16);
    }
    std::vector<unsigned char> format = Format(target.width, target.height, source.bitCount);
    auto* info = reinterpret_cast<BITMAPINFO*>(format.data());

    Canvas canvas(target.width, target.height);
    // Without this the context keeps its default, BLACKONWHITE.
    if (target.smooth) SetStretchBltMode(canvas.Memory(), HALFTONE);
    StretchDIBits(canvas.Memory(), 0, 0, target.width, target.height, 0, 0, source.width, source.rows, source.bits,
                  sourceInfo, DIB_RGB_COLORS, SRCCOPY);
    if (!canvas.Read(info, nullptr) || info->bmiHeader.biSizeImage != target.length) return false;
    // The drawing layer need not write the row fill: start from zeros.
    std::memset(target.bits, 0, target.length);
    if (canvas.Read(info, target.bits) != target.height) return false;
    for (int i = 0; i < bmp::FullTableEntries(source.bitCount); ++i) {
        const RGBQUAD& entry = info->bmiColors[i];
        target.table[i] = static_cast<uint32_t>(entry.rgbBlue) | static_cast<uint32_t>(entry.rgbGreen) << 8 |
                          static_cast<uint32_t>(entry.rgbRed) << 16 | static_cast<uint32_t>(entry.rgbReserved) << 24;
    }
    return true;
}

}  // namespace platform
}  // namespace tolvaric
