#include "Failure.h"

#include <tolvaric/ResultCodes.h>

namespace tool {

std::string ResultName(long result) {
    const tolvaric::ResultText text = tolvaric::DescribeResult(result);
    return text.name ? std::string(text.name) + " " + std::to_string(result) : std::to_string(result);
}

std::string DescribeOutcome(long result, long extended) {
    const tolvaric::ResultText text = tolvaric::DescribeResult(result);
    std::string out = "(" + ResultName(result);
    if (result == OPOS_E_EXTENDED) {
        const tolvaric::ResultText ext = tolvaric::DescribeExtended(extended);
        out += ", extended " + std::to_string(extended);
        if (ext.name) out += std::string(" ") + ext.name + ": " + ext.meaning;
    } else if (text.meaning) {
        out += std::string(": ") + text.meaning;
    }
    return out + ")";
}

}  // namespace tool
