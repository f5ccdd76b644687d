// The sizes of every C entry's result and arguments, and the layout of the
// options struct, as this target's compiler lays out tolvaric.h; the C#
// declarations are checked against them for x86 and x64 Windows.
#include <cstddef>
#include <cstdio>

#include "tolvaric/tolvaric.h"

template <class T> unsigned Size() { return sizeof(T); }
template <> unsigned Size<void>() { return 0; }

template <class R, class... A> void Entry(const char* name, R (*)(A...)) {
    std::printf("%s %u", name, Size<R>());
    (std::printf(" %u", static_cast<unsigned>(sizeof(A))), ...);
    std::printf("\n");
}

#define FIELD(f) std::printf(" %u:%u", static_cast<unsigned>(offsetof(tolvaric_frame_options, f)), \
                             static_cast<unsigned>(sizeof(tolvaric_frame_options::f)))

int main() {
#define ENTRY(name) Entry(#name, &name);
#include "entries.inc"
#undef ENTRY
    std::printf("struct tolvaric_frame_options %u", static_cast<unsigned>(sizeof(tolvaric_frame_options)));
    FIELD(preset);
    FIELD(rows_per_band);
    FIELD(bytes_per_column);
    FIELD(column_count);
    FIELD(single_density);
    FIELD(color);
    FIELD(max_band_bytes);
    FIELD(job_prefix);
    FIELD(job_prefix_length);
    FIELD(job_suffix);
    FIELD(job_suffix_length);
    std::printf("\n");
    return 0;
}
