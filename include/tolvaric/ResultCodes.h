// Result codes of the OPOS standard, as the library reports them.
// A caller that takes these names from its own OPOS headers defines
// TOLVARIC_NO_OPOS_NAMES before including any Tolvaric header.
#ifndef TOLVARIC_RESULTCODES_H
#define TOLVARIC_RESULTCODES_H

#ifndef TOLVARIC_NO_OPOS_NAMES
constexpr long OPOS_SUCCESS = 0;
constexpr long OPOS_E_ILLEGAL = 106;
constexpr long OPOS_E_NOEXIST = 109;
constexpr long OPOS_E_FAILURE = 111;  // the C interface's answer to exhausted memory
constexpr long OPOS_E_EXTENDED = 114;
constexpr long OPOS_EPTR_BADFORMAT = 207;  // extended code, never a return value
#endif

namespace tolvaric {

// Name and meaning of a result or extended code, for messages; null for a
// code the library never reports.
struct ResultText {
    const char* name;
    const char* meaning;
};

inline ResultText DescribeResult(long code) {
    switch (code) {
    case 0: return {"OPOS_SUCCESS", "the operation did what was asked"};
    case 106: return {"OPOS_E_ILLEGAL", "an argument or the held data does not allow the operation"};
    case 109: return {"OPOS_E_NOEXIST", "the file cannot be opened"};
    case 111: return {"OPOS_E_FAILURE", "the platform failed underneath: out of memory"};
    case 114: return {"OPOS_E_EXTENDED", "failed for the reason given by the extended code"};
    default: return {nullptr, nullptr};
    }
}

inline ResultText DescribeExtended(long code) {
    if (code == 207) return {"OPOS_EPTR_BADFORMAT", "the data is not a bitmap of a form the library accepts"};
    return {nullptr, nullptr};
}

}  // namespace tolvaric

#endif
