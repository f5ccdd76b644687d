/*
 * Steps through a subcommand's arguments and turns their text into numbers, sizes, colours and
 * named values. Next loads one argument into shared state, which Is, IsFlag, Value and Current
 * then read, so a successful Next must come before them. Value may use up the following argument
 * and is therefore called once for an option. The parsers report bad text through Args::Usage,
 * which does not return, so the code after a check can rely on the value.
 */
#include "Args.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "Failure.h"

namespace tool {

Args::Args(std::string command, std::vector<std::string> args) : command_(std::move(command)), args_(std::move(args)) {}

bool Args::Next() {
    if (next_ >= args_.size()) return false;
    current_ = args_[next_++];
    hasInline_ = false;
    inlineValue_.clear();
    // A leading '-' before a digit is a negative number, not an option.
    const bool looksLikeOption = current_.size() > 1 && current_[0] == '-' &&
                                 !std::isdigit(static_cast<unsigned char>(current_[1]));
    // The "--" itself is skipped by moving on once more; if it is the last argument, the result is
    // false. A second "--" is an ordinary positional argument, because optionsEnded_ is set by
    // then.
    if (!optionsEnded_ && current_ == "--") {
        optionsEnded_ = true;
        return Next();
    }
    // A lone "-" is positional, since an option needs at least two characters.
    positional_ = optionsEnded_ || !looksLikeOption;
    if (!positional_ && current_.compare(0, 2, "--") == 0) {
        // Only the first '=' splits, so "--to=a=b" has the value "a=b". Short options are not
        // split.
        const size_t eq = current_.find('=');
        if (eq != std::string::npos) {
            inlineValue_ = current_.substr(eq + 1);
            current_.resize(eq);
            hasInline_ = true;
        }
    }
    return true;
}

bool Args::Is(const char* name) const { return !positional_ && current_ == name; }

bool Args::IsFlag(const char* name) {
    if (!Is(name)) return false;
    // "--hex=1" is refused here instead of having its value dropped.
    if (hasInline_) Usage("option " + current_ + " takes no value");
    return true;
}

std::string Args::Value() {
    // An empty inline value, as in "--output=", counts as given. Without one the next argument is
    // taken whatever it looks like, even if it starts with "--".
    if (hasInline_) return inlineValue_;
    if (next_ >= args_.size()) Usage("option " + current_ + " needs a value");
    return args_[next_++];
}

void Args::Unknown() const {
    if (positional_) Usage("unexpected argument '" + current_ + "'");
    Usage("unknown option '" + current_ + "'");
}

void Args::Usage(const std::string& what) const {
    Fail(kExitUsage, what + " (see 'tolvaric " + command_ + " --help')");
}

long ParseLong(const Args& args, const std::string& text, const char* what, long min, long max) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading space and stops at the first character it cannot use; these tests
    // refuse " 12" and "12a".
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' || errno == ERANGE)
        args.Usage(std::string(what) + " must be a whole number, not '" + text + "'");
    if (value < min || value > max)
        args.Usage(std::string(what) + " must lie between " + std::to_string(min) + " and " + std::to_string(max) +
                   ", not " + text);
    return static_cast<long>(value);
}

void ParseSize(const Args& args, const std::string& text, const char* what, long max, long& width, long& height) {
    const size_t x = text.find_first_of("xX");
    // "576x" and "1x2x3" pass this test, but their height parts "" and "2x3" are refused by
    // ParseLong.
    if (x == std::string::npos) args.Usage(std::string(what) + " must be WIDTHxHEIGHT, not '" + text + "'");
    width = ParseLong(args, text.substr(0, x), "the width", 1, max);
    height = ParseLong(args, text.substr(x + 1), "the height", 1, max);
}

unsigned long long ParseByteCount(const Args& args, const std::string& text, const char* what) {
    std::string digits = text;
    unsigned long long unit = 1;
    if (!digits.empty()) {
        const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
        const unsigned long long units[] = {1ull << 10, 1ull << 20, 1ull << 30};
        for (int i = 0; i < 3; ++i)
            if (last == "KMG"[i]) {
                unit = units[i];
                digits.pop_back();
            }
    }
    // Checked before strtoull, which would also take a sign or leading space.
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    // Dividing the limit first keeps the product below from overflowing: with K the number may
    // reach 2^52, and 2^52 times 1024 is 2^62.
    const unsigned long long most = (1ull << 62) / unit;
    errno = 0;
    const unsigned long long value = whole ? std::strtoull(digits.c_str(), nullptr, 10) : 0;
    if (!whole || errno == ERANGE || value > most || value == 0)
        args.Usage(std::string(what) + " must be a number of bytes from 1 to 2^62, whole or with K, M or G, not '" +
                   text + "'");
    return value * unit;
}

long ParseColour(const Args& args, const std::string& text, const char* option) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    bool ok = hex.size() == 6;
    for (char c : hex) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok) args.Usage(std::string(option) + " must be six hex digits RRGGBB, not '" + text + "'");
    const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
    const unsigned long red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    // The byte order is turned round: "FF8000" has red 255, green 128 and blue 0, which gives 255
    // + 128 * 256 = 33023.
    return static_cast<long>(red | (green << 8) | (blue << 16));
}

long ParseNamed(const Args& args, const std::string& text, const char* option, const std::vector<Named>& names) {
    std::string list;
    for (const Named& n : names) {
        // Names match exactly, case included. The list is built along the way and is complete by
        // the time the failure below needs it.
        if (text == n.name) return n.value;
        list += (list.empty() ? "" : ", ") + std::string(n.name);
    }
    args.Usage(std::string(option) + " must be one of " + list + ", not '" + text + "'");
}

std::string NameList(const std::vector<Named>& names) {
    std::string list;
    for (const Named& n : names) list += (list.empty() ? "" : "|") + std::string(n.name);
    return list;
}

}  // namespace tool
