// Texts of the result codes and the version.
#include <string>

#include "capi/Entry.h"
#include "tolvaric/ResultCodes.h"

namespace {

// "NAME (code): meaning" for each code the library gives, made once from
// the descriptions that the tool prints too.
struct Texts {
    static constexpr long kCodes[] = {0, 106, 109, 111, 114, 207};
    std::string text[sizeof kCodes / sizeof kCodes[0]];

    Texts() {
        for (size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
            tolvaric::ResultText t = tolvaric::DescribeResult(kCodes[i]);
            if (!t.name) t = tolvaric::DescribeExtended(kCodes[i]);
            text[i] = std::string(t.name) + " (" + std::to_string(kCodes[i]) + "): " + t.meaning;
        }
    }

    const char* Of(long code) const {
        for (size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i)
            if (kCodes[i] == code) return text[i].c_str();
        return "not a result code of this library";
    }
};

}  // namespace

extern "C" {

TOLVARIC_ENTRY const char* TOLVARIC_CALL tolvaric_result_text(long result) {
    return tolvaric::capi::Guard<const char*>("no text: out of memory", [result] {
        static const Texts texts;
        return texts.Of(result);
    });
}

TOLVARIC_ENTRY const char* TOLVARIC_CALL tolvaric_version(void) { return TOLVARIC_VERSION_STRING; }

}  // extern "C"
