// Writes a CUPS raster stream through libcups, for the filter's tests.
//   make_raster OUT [--truncate BYTES] PAGE...
//   PAGE: WIDTH,HEIGHT,BITS,SPACE,CUTMEDIA,PIXELS[,iN=V|rN=V|bpl=V...]
// PIXELS is a file of HEIGHT rows of bytes-per-line bytes ("-" for none:
// the header alone); iN and rN set cupsInteger[N] and cupsReal[N]; bpl
// overrides the bytes a line.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Cuts s at each c. An empty field between two separators is kept, but a separator at the very end
// adds none: "a,,b," gives "a", "" and "b". An empty s gives no parts at all.
std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, c)) parts.push_back(part);
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_raster OUT [--truncate BYTES] PAGE...\n");
        return 2;
    }
    const std::string out = argv[1];
    long truncate = -1;
    int first = 2;
    // The option counts only when its byte count and at least one page follow it: program, OUT,
    // the option, BYTES and a PAGE make five arguments.
    if (std::strcmp(argv[2], "--truncate") == 0 && argc > 4) {
        truncate = std::atol(argv[3]);
        first = 4;
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    for (int a = first; a < argc; ++a) {
        const std::vector<std::string> f = Split(argv[a], ',');
        if (f.size() < 6) return 2;
        cups_page_header2_t h;
        std::memset(&h, 0, sizeof h);
        h.cupsWidth = static_cast<unsigned>(std::atol(f[0].c_str()));
        h.cupsHeight = static_cast<unsigned>(std::atol(f[1].c_str()));
        h.cupsBitsPerColor = h.cupsBitsPerPixel = static_cast<unsigned>(std::atol(f[2].c_str()));
        h.cupsColorSpace = static_cast<cups_cspace_t>(std::atoi(f[3].c_str()));
        h.CutMedia = static_cast<cups_cut_t>(std::atoi(f[4].c_str()));
        // Rows are rounded up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2. A bpl
        // option below replaces the result.
        h.cupsBytesPerLine = (h.cupsWidth * h.cupsBitsPerPixel + 7) / 8;
        h.HWResolution[0] = h.HWResolution[1] = 203;
        h.cupsNumColors = 1;
        h.NumCopies = 1;
        // Points are 72 to the inch, and the division drops the fraction: 406 pixels give 406 * 72
        // / 203 = 144.
        h.PageSize[0] = h.cupsWidth * 72 / 203;
        h.PageSize[1] = h.cupsHeight * 72 / 203;
        for (size_t i = 6; i < f.size(); ++i) {
            const std::vector<std::string> kv = Split(f[i], '=');
            if (kv.size() != 2) return 2;
            // Options come after the defaults so that they win. For iN and rN, the & 15 keeps the
            // index inside the header's sixteen elements: i17 sets cupsInteger[1].
            if (kv[0] == "bpl") h.cupsBytesPerLine = static_cast<unsigned>(std::atol(kv[1].c_str()));
            else if (kv[0][0] == 'i') h.cupsInteger[std::atoi(kv[0].c_str() + 1) & 15] = static_cast<unsigned>(std::atol(kv[1].c_str()));
            else if (kv[0][0] == 'r') h.cupsReal[std::atoi(kv[0].c_str() + 1) & 15] = static_cast<float>(std::atof(kv[1].c_str()));
        }
        if (!cupsRasterWriteHeader2(raster, &h)) return 1;
        if (f[5] == "-") continue;
        std::ifstream in(f[5], std::ios::binary);
        std::vector<unsigned char> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!pixels.empty() && cupsRasterWritePixels(raster, pixels.data(), static_cast<unsigned>(pixels.size())) == 0)
            return 1;
    }
    cupsRasterClose(raster);
    ::close(fd);
    // The cut waits until the raster and the descriptor are closed, so nothing still buffered can
    // lengthen the file again. A count of 0 empties it; -1 means no cut was asked for.
    if (truncate >= 0 && ::truncate(out.c_str(), truncate) != 0) return 1;
    return 0;
}
