// The sizes of every C entry's result and arguments, and the layout of the
// options structs, as this target's compiler lays out the C headers; the
// C# declarations are checked against them.
#include <cstddef>
#include <cstdio>

#include "tolvaric/tolvaric.h"
#include "tolvaric/tolvaric_image.h"

// Prints one line of text per C function and per options struct, with numbers the compiler has
// worked out from the headers. main expands the entry list through ENTRY, so that each function's
// own type supplies its sizes, then writes the two structs field by field. Each line is built by
// successive printf calls, so their order is the output format.
template <class T> unsigned Size() { return sizeof(T); }
template <> unsigned Size<void>() { return 0; }

// R and A are deduced from the pointer, which is never called. With 8-byte pointers and 4-byte
// int, int f(void*, int) gives "f 4 8 4"; with no parameters the fold prints nothing.
template <class R, class... A> void Entry(const char* name, R (*)(A...)) {
    std::printf("%s %u", name, Size<R>());
    (std::printf(" %u", static_cast<unsigned>(sizeof(A))), ...);
    std::printf("\n");
}

// Appends offset:size to the line already begun, so a gap between fields shows as an offset beyond
// the previous field's end.
#define FIELD(type, f) std::printf(" %u:%u", static_cast<unsigned>(offsetof(type, f)), \
                                   static_cast<unsigned>(sizeof(type::f)))

int main() {
#define ENTRY(name) Entry(#name, &name);
#include "entries.inc"
#undef ENTRY
    // The total size also covers padding after the last field, which the pairs cannot show.
    std::printf("struct tolvaric_frame_options %u", static_cast<unsigned>(sizeof(tolvaric_frame_options)));
    FIELD(tolvaric_frame_options, preset);
    FIELD(tolvaric_frame_options, rows_per_band);
    FIELD(tolvaric_frame_options, bytes_per_column);
    FIELD(tolvaric_frame_options, column_count);
    FIELD(tolvaric_frame_options, single_density);
    FIELD(tolvaric_frame_options, color);
    FIELD(tolvaric_frame_options, max_band_bytes);
    FIELD(tolvaric_frame_options, job_prefix);
    FIELD(tolvaric_frame_options, job_prefix_length);
    FIELD(tolvaric_frame_options, job_suffix);
    FIELD(tolvaric_frame_options, job_suffix_length);
    std::printf("\n");
    std::printf("struct tolvaric_image_options %u", static_cast<unsigned>(sizeof(tolvaric_image_options)));
    FIELD(tolvaric_image_options, background);
    FIELD(tolvaric_image_options, rotate);
    FIELD(tolvaric_image_options, width);
    FIELD(tolvaric_image_options, paper_width);
    FIELD(tolvaric_image_options, align);
    FIELD(tolvaric_image_options, brightness);
    FIELD(tolvaric_image_options, contrast);
    FIELD(tolvaric_image_options, gamma);
    FIELD(tolvaric_image_options, dither);
    FIELD(tolvaric_image_options, threshold);
    FIELD(tolvaric_image_options, serpentine);
    FIELD(tolvaric_image_options, two_colour);
    FIELD(tolvaric_image_options, ink);
    FIELD(tolvaric_image_options, pixel_cap);
    FIELD(tolvaric_image_options, dpi);
    std::printf("\n");
    return 0;
}
