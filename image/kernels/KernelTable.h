// Internal: the picture steps that have vector forms, as a table of plain
// function pointers, one table per instruction set. Not part of the
// exported interface.
//
// The files of the vector kernels are compiled for their own instruction
// set, so this header holds declarations and plain data only: an inline
// function or template shared with the rest of the library could be merged
// with its vector-compiled copy and then run on a processor without it. For
// the same reason the kernels use nothing of the standard library but its
// plain types; the caller allocates what they need.
#ifndef TOLVARIC_IMAGE_KERNELS_KERNELTABLE_H
#define TOLVARIC_IMAGE_KERNELS_KERNELTABLE_H

#include <cstddef>
#include <cstdint>

namespace tolvaric {
namespace image {
namespace kernels {

// Rows of the output BMP, as DotRows: row y starts at base + y * stride,
// and pixel x of the picture lands at bit (1-bit rows, dot 0 in bit 7) or
// byte (8-bit rows) x0 + x. The rows are cleared beforehand.
struct Rows {
    unsigned char* base;
    std::ptrdiff_t stride;
    std::size_t x0;
};

// The inks of a two-colour picture as sums that pick the nearest of white
// (index 0), black (1) and the ink (2) for levels v, made once by the
// caller: the ink is nearer than white (n = 0) or than black (n = 1) when
// toInk[n][0] v.r + toInk[n][1] v.g + toInk[n][2] v.b + offset[n] < 0, and
// black is nearer than white when 3 v.r + 6 v.g + v.b < 1275.
struct Inks {
    std::int16_t toInk[2][3];
    std::int32_t offset[2];
    std::int32_t ink[3];  // its red, green and blue
};

// The family split's view of an ink (Families in image/TwoColour.cpp): its
// red, green and blue, its lightness, 1 / the lightness between it and
// white and between it and black (0 where there is none), and the tone of
// each grey level in its family.
struct Family {
    double ink[3];
    double light, toWhite, toBlack;
    const unsigned char* inkTone;
};

// Every kernel does a leading part of its work and returns how much: the
// caller's scalar code does the rest, so a kernel that does nothing is
// always correct, and the tails stay scalar.
//   grey: (R x 19595 + G x 38470 + B x 7471 + 32768) >> 16 for each of the
//     first pixels of `rgb` into `grey`; returns the pixels done.
//   opaqueGrey: the same from RGBA pixels, their alpha not looked at,
//     into `grey`; `opaque` is cleared when one of the pixels done has an
//     alpha other than 255 (and left alone otherwise); returns the pixels
//     done.
//   dots: bit 7 - (i & 7) of out[i >> 3] set where grey[i] <= limit[i & 31],
//     clear elsewhere, whole bytes written; returns the pixels done, a
//     multiple of 8.
//   over: RGBA pixels laid over the background colour (bg[0..2]) into RGB,
//     c x a + b x (255 - a), over 255, rounded; returns the pixels done.
//   halve: each 2 x 2 block of two RGB rows averaged in linear light:
//     level[(pairs[t] + pairs[b] + 1) >> 1] for each channel, t and b the
//     channel's levels in the block's top and bottom pixels as
//     left | right << 8; `pixels` output pixels (the rows hold twice as
//     many) into `out`; returns the output pixels done.
//   diffuse, twoInk: the whole of an error diffusion (diffuse: one ink,
//     Floyd-Steinberg or Atkinson from left to right, into 1-bit rows;
//     twoInk: the three inks, palette indices into 8-bit rows), in the
//     caller's scratch of scratch(width, twoInk) bytes, cleared; false,
//     and nothing written, when the level has no such kernel.
//   family: 1 in out[i] where pixel i of `rgb` belongs to the ink's
//     family, and then tone[i] = inkTone[tone[i]], 0 elsewhere, as the
//     scalar code decides in doubles; returns the pixels done.
//   familyDots: out[i] = tone[i] <= limit[i & 31] ? 1 + family[i] : 0;
//     returns the pixels done.
//   familyDiffuse: the family split's error diffusion of the tones, the
//     error kept per family, Floyd-Steinberg or Atkinson from left to
//     right, palette indices into 8-bit rows, in the caller's scratch of
//     familyScratch(width) bytes, cleared; false, and nothing written,
//     when the level has no such kernel.
struct Table {
    std::size_t (*grey)(const unsigned char* rgb, std::size_t pixels, unsigned char* grey);
    std::size_t (*opaqueGrey)(const unsigned char* rgba, std::size_t pixels, unsigned char* grey, bool& opaque);
    std::size_t (*dots)(const unsigned char* grey, const unsigned char limit[32], unsigned char* out, std::size_t pixels);
    std::size_t (*over)(const unsigned char* rgba, std::size_t pixels, const unsigned char bg[3], unsigned char* rgb);
    std::size_t (*halve)(const std::uint16_t* pairs, const unsigned char* level, const unsigned char* top,
                         const unsigned char* bottom, unsigned char* out, std::size_t pixels);
    std::size_t (*scratch)(std::size_t width, bool twoInk);
    bool (*diffuse)(bool atkinson, const unsigned char* grey, std::size_t width, std::size_t height, Rows out,
                    void* scratch);
    bool (*twoInk)(const Inks& inks, bool atkinson, const unsigned char* rgb, std::size_t width, std::size_t height,
                   Rows out, void* scratch);
    std::size_t (*family)(const Family& family, const unsigned char* rgb, std::size_t pixels, unsigned char* out,
                          unsigned char* tone);
    std::size_t (*familyDots)(const unsigned char* tone, const unsigned char* family, const unsigned char limit[32],
                              unsigned char* out, std::size_t pixels);
    std::size_t (*familyScratch)(std::size_t width);
    bool (*familyDiffuse)(bool atkinson, const unsigned char* tone, const unsigned char* family, std::size_t width,
                          std::size_t height, Rows out, void* scratch);
};

// Each instruction set's file replaces the entries it does better; the
// others stay those of the level below.
void AddSse2(Table& table);
void AddSsse3(Table& table);
void AddAvx2(Table& table);
// WebAssembly's 128-bit forms, over the SSSE3 level of that build.
void AddWasm128(Table& table);

}  // namespace kernels
}  // namespace image
}  // namespace tolvaric

#endif
