// What the render fuzz target does with one input, shared with the tests
// that replay kept inputs: the stream is read and drawn, and what must hold
// for any stream is checked.
#ifndef TOLVARIC_TESTS_STREAMEXERCISE_H
#define TOLVARIC_TESTS_STREAMEXERCISE_H

#include <cstddef>
#include <cstdint>

#include "support/FuzzExercise.h"
#include "tools/tolvaric/PrintStream.h"

namespace testing_support {

// Input: the stream, then two bytes (little-endian) that choose the paper
// width, 1 to 2048 dots.
inline void ExerciseStream(const uint8_t* data, size_t size, const ExerciseOptions& o) {
    if (size < 2) return;
    const size_t length = size - 2;
    tool::RenderOptions options;
    options.width = 1 + static_cast<long>((data[length] | data[length + 1] << 8) % 2048);
    options.maxDots = int64_t{1} << 18;

    // The commands cover the stream exactly, and every image lies inside it.
    tool::StreamReader reader(data, length);
    tool::StreamCommand c;
    size_t at = 0, runs = 0, skippedBytes = 0;
    bool lastUnknown = false, ended = false;
    while (reader.Next(c)) {
        TOLVARIC_FX_CHECK(o, !ended);
        TOLVARIC_FX_CHECK(o, c.offset == at && c.length > 0 && c.length <= length - at);
        const bool unknown = c.kind == tool::CommandKind::Unknown;
        TOLVARIC_FX_CHECK(o, !(unknown && lastUnknown));
        if (c.kind == tool::CommandKind::Truncated) {
            TOLVARIC_FX_CHECK(o, c.offset + c.length == length && c.needed > c.length);
            ended = true;
        }
        if (unknown || c.kind == tool::CommandKind::Truncated) {
            ++runs;
            skippedBytes += c.length;
        }
        const bool store = c.kind == tool::CommandKind::GraphicsStore;
        if (store || c.kind == tool::CommandKind::RasterImage || c.kind == tool::CommandKind::ColumnImage) {
            // The image data ends the command: a store's rows are whole bytes of its dots.
            const uint64_t across = store ? (static_cast<uint64_t>(c.across) + 7) / 8 : static_cast<uint64_t>(c.across);
            const uint64_t bytes = across * static_cast<uint64_t>(c.down);
            TOLVARIC_FX_CHECK(o, c.data >= data + c.offset && c.data <= data + c.offset + c.length);
            TOLVARIC_FX_CHECK(o, bytes == static_cast<uint64_t>(data + c.offset + c.length - c.data));
        }
        lastUnknown = unknown;
        at += c.length;
    }
    TOLVARIC_FX_CHECK(o, at == length);

    const tool::Rendered r = tool::RenderStream(data, length, options);
    const tool::DotPicture& p = r.picture;
    TOLVARIC_FX_CHECK(o, p.width == options.width && p.height >= 0);
    TOLVARIC_FX_CHECK(o, p.height <= options.maxDots / options.width);
    TOLVARIC_FX_CHECK(o, p.pixels.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (uint8_t v : p.pixels) TOLVARIC_FX_CHECK(o, v <= 3);
    TOLVARIC_FX_CHECK(o, r.skipped.size() == (r.skippedRuns < tool::kMaxListed ? r.skippedRuns : tool::kMaxListed));
    if (!r.paperEnded) TOLVARIC_FX_CHECK(o, r.skippedRuns == runs && r.skippedBytes == skippedBytes);
}

}  // namespace testing_support

#endif
