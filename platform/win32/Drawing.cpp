#include "platform/Drawing.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace tolvaric {
namespace platform {

struct StretchCanvas::State {
    HDC screen = nullptr;
    HDC memory = nullptr;
    HBITMAP target = nullptr;
    HGDIOBJ previous = nullptr;
    long width = 0;
    long height = 0;
};

namespace {

// GetDIBits wants its bitmap out of every device context.
void Deselect(StretchCanvas::State& s) {
    if (s.previous) {
        SelectObject(s.memory, s.previous);
        s.previous = nullptr;
    }
}

void Release(StretchCanvas::State& s) {
    // The memory context goes before the bitmap, so the bitmap is never
    // deleted while selected into a live context; the screen's goes last.
    Deselect(s);
    if (s.memory) DeleteDC(s.memory);
    if (s.target) DeleteObject(s.target);
    if (s.screen) ReleaseDC(nullptr, s.screen);
}

}  // namespace

StretchCanvas::StretchCanvas(long width, long height) : state_(new State) {
    State& s = *state_;
    s.width = width;
    s.height = height;
    // There is no window of ours: the screen's context, whose colour format a
    // memory context shares (one made from nothing would be 1 bit deep).
    s.screen = GetDC(nullptr);
    if (s.screen) s.memory = CreateCompatibleDC(s.screen);
    if (s.memory) s.target = CreateCompatibleBitmap(s.screen, static_cast<int>(width), static_cast<int>(height));
    if (s.target) s.previous = SelectObject(s.memory, s.target);
    if (!s.previous) {
        Release(s);
        delete state_;
        throw std::bad_alloc();
    }
}

StretchCanvas::~StretchCanvas() {
    Release(*state_);
    delete state_;
}

void StretchCanvas::Draw(const unsigned char* sourceFormat, const unsigned char* sourceBits, bool smooth) {
    State& s = *state_;
    // Without this the context keeps its default, BLACKONWHITE.
    if (smooth) SetStretchBltMode(s.memory, HALFTONE);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(sourceFormat);
    const LONG sourceHeight = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    StretchDIBits(s.memory, 0, 0, static_cast<int>(s.width), static_cast<int>(s.height), 0, 0,
                  info->bmiHeader.biWidth, sourceHeight, sourceBits, info, DIB_RGB_COLORS, SRCCOPY);
}

bool StretchCanvas::ReadFormat(unsigned char* format) {
    State& s = *state_;
    Deselect(s);
    return GetDIBits(s.memory, s.target, 0, static_cast<UINT>(s.height), nullptr,
                     reinterpret_cast<BITMAPINFO*>(format), DIB_RGB_COLORS) != 0;
}

bool StretchCanvas::ReadBits(unsigned char* format, unsigned char* bits, size_t length, long rows) {
    State& s = *state_;
    Deselect(s);
    auto* info = reinterpret_cast<BITMAPINFO*>(format);
    if (info->bmiHeader.biSizeImage != length) return false;
    // The drawing layer need not write the row fill: start from zeros.
    std::memset(bits, 0, length);
    const int got = GetDIBits(s.memory, s.target, 0, static_cast<UINT>(rows), bits, info, DIB_RGB_COLORS);
    return got == rows;
}

}  // namespace platform
}  // namespace tolvaric
