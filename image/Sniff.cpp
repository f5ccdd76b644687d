#include "image/Sniff.h"

#include <cstring>

namespace tolvaric {
namespace image {
namespace {

std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[1]) << 8 | p[0]; }

Sniffed Fail(Error e) {
    Sniffed s;
    s.error = e;
    return s;
}

Sniffed Png(const std::uint8_t* d, std::size_t n) {
    // Signature, then the IHDR chunk: length 13, type, width, height.
    if (n < 33) return Fail(Error::Corrupt);
    if (Be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return Fail(Error::Corrupt);
    Sniffed s;
    s.kind = Kind::Png;
    s.width = Be32(d + 16);
    s.height = Be32(d + 20);
    // The format caps both at 2^31 - 1.
    if (s.width == 0 || s.height == 0 || s.width > 0x7FFFFFFFu || s.height > 0x7FFFFFFFu) return Fail(Error::Corrupt);
    // The chunks must run whole up to the end chunk: some decoders stop
    // after the pixels, and a cut file would pass on one platform only.
    for (std::size_t at = 8; n - at >= 12;) {
        const std::uint32_t length = Be32(d + at);
        if (std::memcmp(d + at + 4, "IEND", 4) == 0) return s;
        if (length > n - at - 12) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return Fail(Error::Corrupt);
}

Sniffed Gif(const std::uint8_t* d, std::size_t n) {
    if (n < 13) return Fail(Error::Corrupt);
    std::size_t at = 13;
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);  // global colour table
    // Extensions are skipped up to the first image descriptor.
    while (at < n) {
        const std::uint8_t block = d[at++];
        if (block == 0x2C) {
            if (n - at < 9) return Fail(Error::Corrupt);
            Sniffed s;
            s.kind = Kind::Gif;
            s.width = Le16(d + at + 4);
            s.height = Le16(d + at + 6);
            if (s.width == 0 || s.height == 0) return Fail(Error::Corrupt);
            // The frame's data must be there to its end: a local colour
            // table, the code size, then sub-blocks up to an empty one.
            const std::uint8_t flags = d[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            if (at >= n) return Fail(Error::Corrupt);
            ++at;
            while (at < n && d[at] != 0) at += 1u + d[at];
            if (at >= n) return Fail(Error::Corrupt);
            return s;
        }
        if (block != 0x21 || at >= n) break;  // the trailer, or garbage: no frame
        ++at;                                 // the extension's label
        while (at < n && d[at] != 0) at += 1u + d[at];
        ++at;
    }
    return Fail(Error::Corrupt);
}

// After the frame, the segments up to the first scan, and at least a byte
// of its data: a file of headers alone would decode to a grey picture of
// any size it claims.
bool ScanFollows(const std::uint8_t* d, std::size_t n, std::size_t at) {
    for (;;) {
        if (at >= n || d[at] != 0xFF) return false;
        while (at < n && d[at] == 0xFF) ++at;
        if (at >= n) return false;
        const std::uint8_t marker = d[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || n - at < 2) return false;
        const std::size_t length = Be16(d + at);
        if (length < 2 || length > n - at) return false;
        at += length;
        if (marker != 0xDA) continue;
        // Data, not a marker: a byte other than FF, or FF 00 (a stuffed FF).
        return at < n && (d[at] != 0xFF || (at + 1 < n && d[at + 1] == 0x00));
    }
}

Sniffed Jpeg(const std::uint8_t* d, std::size_t n) {
    int orientation = 1;
    std::size_t at = 2;
    for (;;) {
        if (at >= n || d[at] != 0xFF) return Fail(Error::Corrupt);
        while (at < n && d[at] == 0xFF) ++at;  // fill bytes
        if (at >= n) return Fail(Error::Corrupt);
        const std::uint8_t marker = d[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return Fail(Error::Corrupt);   // no frame before the scan
        if (n - at < 2) return Fail(Error::Corrupt);
        const std::size_t length = Be16(d + at);
        if (length < 2 || length > n - at) return Fail(Error::Corrupt);
        const std::uint8_t* body = d + at + 2;
        const std::size_t bodyLength = length - 2;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (marker == 0xE1 && orientation == 1) orientation = ExifOrientation(body, bodyLength);
        if (frame) {
            if (bodyLength < 6) return Fail(Error::Corrupt);
            // Lossless and 12-bit frames are pictures the decoders here do not take.
            const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
            if (lossless || body[0] != 8) return Fail(Error::Unsupported);
            Sniffed s;
            s.kind = Kind::Jpeg;
            s.height = Be16(body + 1);
            s.width = Be16(body + 3);
            // A height of 0 is given later in the stream (DNL), which is rare enough to refuse.
            if (s.height == 0) return Fail(Error::Unsupported);
            if (s.width == 0) return Fail(Error::Corrupt);
            s.orientation = orientation;
            return ScanFollows(d, n, at + length) ? s : Fail(Error::Corrupt);
        }
        at += length;
    }
}

}  // namespace

int ExifOrientation(const std::uint8_t* p, std::size_t n) {
    if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
    const std::uint8_t* tiff = p + 6;
    const std::size_t size = n - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto u16 = [&](std::size_t at) { return little ? Le16(tiff + at) : Be16(tiff + at); };
    auto u32 = [&](std::size_t at) { return little ? (u16(at + 2) << 16 | u16(at)) : (u16(at) << 16 | u16(at + 2)); };
    if (u16(2) != 42) return 1;
    const std::uint32_t ifd = u32(4);
    if (ifd > size || size - ifd < 2) return 1;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (at > size || size - at < 12) return 1;
        if (u16(at) == 0x0112 && u16(at + 2) == 3) {
            const std::uint32_t value = u16(at + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

Sniffed Sniff(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!d || n < 2) return Fail(Error::NotAPicture);
    if (d[0] == 'B' && d[1] == 'M') return Sniffed{};
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return Png(d, n);
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Jpeg(d, n);
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Gif(d, n);
    // Pictures, but of forms that are not read here.
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0))
        return Fail(Error::Unsupported);
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return Fail(Error::Unsupported);
    return Fail(Error::NotAPicture);
}

Form FormOf(const void* data, std::size_t n) {
    // The signatures Sniff tells apart, without judging what follows them.
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto* d = static_cast<const std::uint8_t*>(data);
    if (!d || n < 2) return Form::NotAPicture;
    if (d[0] == 'B' && d[1] == 'M') return Form::Bmp;
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return Form::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Form::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Form::Gif;
    return Sniff(d, n).error == Error::Unsupported ? Form::Other : Form::NotAPicture;
}

const char* FormName(Form form) {
    switch (form) {
    case Form::Bmp: return "BMP";
    case Form::Png: return "PNG";
    case Form::Jpeg: return "JPEG";
    case Form::Gif: return "GIF";
    case Form::Other: return "another form";
    case Form::NotAPicture: break;
    }
    return "not a picture";
}

platform::PictureFormat FormatOf(Kind kind) {
    switch (kind) {
    case Kind::Png: return platform::PictureFormat::Png;
    case Kind::Jpeg: return platform::PictureFormat::Jpeg;
    default: return platform::PictureFormat::Gif;
    }
}

}  // namespace image
}  // namespace tolvaric
