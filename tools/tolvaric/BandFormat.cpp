/*
 * Compiles a hex template into a list of pieces once, then replays that list for each band. The
 * constructor does all syntax checks, so Size() and AppendTo() can trust the pieces; what is left
 * for AppendTo() is whether a band's number fits its placeholder. The option and command names are
 * copied at construction because AppendTo() has no Args to report through. HexBytes() reads the
 * same byte pairs without placeholders, and Hex() goes the other way.
 */
#include "BandFormat.h"

#include <cctype>

#include "Args.h"
#include "Failure.h"

namespace tool {
namespace {

// The names a placeholder can have, and the bands they describe (null: both kinds).
struct Placeholder {
    const char* name;
    // Holds a BandTemplate::Field as an int, since that enum is private and cannot be named here;
    // the constructor casts it back.
    int field;
    const char* kind;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

BandTemplate::BandTemplate(const Args& args, const char* option, const std::string& text, const std::string& kind)
    : option_(option), command_(args.Command()) {
    const Placeholder placeholders[] = {
        {"length", kLength, nullptr},
        {"rows", kRows, nullptr},
        {"bytes-per-row", kBytesPerRow, "raster"},
        {"columns", kColumns, "column"},
        {"bytes-per-column", kBytesPerColumn, "column"},
    };
    // Does not return, because Args::Usage() does not; the uses of close and known after a failed
    // check depend on this.
    auto bad = [&](const std::string& what) { args.Usage(std::string(option) + ": " + what); };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '{') {
            const size_t close = text.find('}', i);
            if (close == std::string::npos) bad("'{' without a closing '}'");
            const std::string inside = text.substr(i + 1, close - i - 1);
            const size_t colon = inside.find(':');
            const std::string name = inside.substr(0, colon);
            const std::string bits = colon == std::string::npos ? "" : inside.substr(colon + 1);
            Piece piece{kLiteral, 0, {}, "{" + inside + "}"};
            // Only these three exact texts pass, so stoi cannot throw and "08" is refused. A
            // placeholder without a colon has empty bits and fails here too.
            if (bits == "8" || bits == "16" || bits == "32") piece.bits = std::stoi(bits);
            else bad("placeholder {" + inside + "} needs a size of 8, 16 or 32 bits, as in {" + name + ":16}");
            const Placeholder* known = nullptr;
            std::string names;
            for (const Placeholder& p : placeholders) {
                if (name == p.name) known = &p;
                names += (names.empty() ? "" : ", ") + std::string(p.name);
            }
            if (!known) bad("unknown placeholder {" + inside + "} (" + names + ")");
            if (known->kind && kind != known->kind)
                bad("placeholder {" + inside + "} applies to " + known->kind + " bands only");
            piece.field = static_cast<Field>(known->field);
            pieces_.push_back(piece);
            i = close + 1;
        } else {
            const int high = HexDigit(c);
            // The second digit must follow directly: in "1 D" the space yields -1 and the pair is
            // refused. A digit at the very end of the text fails in the same way.
            const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            if (high < 0 || low < 0) bad("expected a pair of hex digits at '" + text.substr(i, 8) + "'");
            // Neighbouring byte pairs share one literal piece, and a placeholder ends it. "1D 76
            // {rows:16} 00" becomes three pieces of 2, 2 and 1 bytes, so Size() is 5.
            if (pieces_.empty() || pieces_.back().field != kLiteral) pieces_.push_back({kLiteral, 0, {}, {}});
            pieces_.back().literal.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
}

size_t BandTemplate::Size() const {
    size_t size = 0;
    for (const Piece& p : pieces_) size += p.field == kLiteral ? p.literal.size() : static_cast<size_t>(p.bits / 8);
    return size;
}

void BandTemplate::AppendTo(std::string& out, const BandNumbers& numbers, int index) const {
    for (const Piece& p : pieces_) {
        unsigned long value = 0;
        switch (p.field) {
        // The continue belongs to the for loop, so a literal skips the range check and the byte
        // loop below.
        case kLiteral: out += p.literal; continue;
        case kLength: value = numbers.length; break;
        case kRows: value = numbers.rows; break;
        case kBytesPerRow: value = numbers.bytesPerRow; break;
        case kColumns: value = numbers.columns; break;
        case kBytesPerColumn: value = numbers.bytesPerColumn; break;
        }
        // The test on bits comes first because shifting 1ul by 32 is undefined where unsigned long
        // has 32 bits.
        if (p.bits < 32 && value >= (1ul << p.bits))
            Fail(kExitUsage, option_ + ": band " + std::to_string(index) + ": " + std::to_string(value) +
                                 " does not fit the " + std::to_string(p.bits) + "-bit placeholder " + p.spelling +
                                 " (see 'tolvaric " + command_ + " --help')");
        // Low byte first: 300 is 0x12C, so a 16-bit placeholder writes 2C 01.
        for (int shift = 0; shift < p.bits; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

std::string HexBytes(const Args& args, const char* option, const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const int high = HexDigit(text[i]);
        const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0)
            args.Usage(std::string(option) + ": expected a pair of hex digits at '" + text.substr(i, 8) + "'");
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Reading the bytes as unsigned keeps b >> 4 within 0 to 15; a negative char would index
    // outside kDigits.
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

}  // namespace tool
