/*
 * Turns exit statuses and library result codes into text for the user. The words for statuses come
 * from kExitTexts, those for library codes from DescribeResult and DescribeExtended. ResultName
 * gives the short form, which DescribeOutcome puts in brackets together with the meaning.
 */
#include "Failure.h"

#include <tolvaric/ResultCodes.h>

namespace tool {

namespace {

struct ExitText {
    int status;
    const char* meaning;
};

// ExitStatusHelp prints in this order, and a status without a row here is silently left out of the
// help.
constexpr ExitText kExitTexts[] = {
    {kExitOk, "done"},
    {kExitInternal, "out of memory or a fault of the tool"},
    {kExitUsage, "usage error"},
    {kExitNoFile, "input missing"},
    {kExitRefused, "input refused"},
    {kExitOutput, "output not written"},
    {kExitUnavailable, "not available in this build"},
};

}  // namespace

// Loops over the table and not over the argument, so a status listed twice still prints once.
std::string ExitStatusHelp(const std::vector<int>& statuses) {
    std::string text, line = "Exit status:";
    bool first = true;
    for (const ExitText& e : kExitTexts) {
        bool wanted = statuses.empty();
        for (int s : statuses) wanted = wanted || s == e.status;
        if (!wanted) continue;
        const std::string item = (first ? " " : ", ") + std::to_string(e.status) + " " + e.meaning;
        first = false;
        // The comma stays on the full line and is added after the check, so a broken line can
        // reach 79 characters.
        if (line.size() + item.size() > 78) {
            text += line + (item[0] == ',' ? ",\n" : "\n");
            line = item.substr(2);
        } else {
            line += item;
        }
    }
    return text + line + ".\n";
}

std::string ResultName(long result) {
    const tolvaric::ResultText text = tolvaric::DescribeResult(result);
    return text.name ? std::string(text.name) + " " + std::to_string(result) : std::to_string(result);
}

std::string DescribeOutcome(long result, long extended) {
    const tolvaric::ResultText text = tolvaric::DescribeResult(result);
    std::string out = "(" + ResultName(result);
    // The extended code counts only with this result, and its meaning then takes the place of the
    // general one.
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
