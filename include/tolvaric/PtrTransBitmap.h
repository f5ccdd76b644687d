// CPtrTransBitmap: one BMP image held as three byte strings, validated at
// load, scaled on request, and converted into printer bit-image bands.
#ifndef TOLVARIC_PTRTRANSBITMAP_H
#define TOLVARIC_PTRTRANSBITMAP_H

#include "tolvaric/ByteString.h"
#include "tolvaric/Export.h"
#include "tolvaric/ResultCodes.h"

#if TOLVARIC_WIN32
// Windows callers get these from the system headers; the library only hands out pointers.
struct tagBITMAPFILEHEADER;
struct tagBITMAPINFO;
#else
// BMP records laid over the held bytes (little-endian, no gaps).
#pragma pack(push, 2)
struct tagBITMAPFILEHEADER {
    unsigned short bfType;
    unsigned int bfSize;
    unsigned short bfReserved1;
    unsigned short bfReserved2;
    unsigned int bfOffBits;
};
#pragma pack(pop)

struct tagBITMAPINFOHEADER {
    unsigned int biSize;
    int biWidth;
    int biHeight;
    unsigned short biPlanes;
    unsigned short biBitCount;
    unsigned int biCompression;
    unsigned int biSizeImage;
    int biXPelsPerMeter;
    int biYPelsPerMeter;
    unsigned int biClrUsed;
    unsigned int biClrImportant;
};

struct tagRGBQUAD {
    unsigned char rgbBlue;
    unsigned char rgbGreen;
    unsigned char rgbRed;
    unsigned char rgbReserved;
};

// After a 12-byte core header the same bytes have the core form: read
// bmiHeader.biSize first.
struct tagBITMAPINFO {
    tagBITMAPINFOHEADER bmiHeader;
    tagRGBQUAD bmiColors[1];
};

static_assert(sizeof(tagBITMAPFILEHEADER) == 14, "file header is 14 bytes");
static_assert(sizeof(tagBITMAPINFOHEADER) == 40, "info header is 40 bytes");
#endif

// Memory: every call that allocates (loading, copying, scaling, converting)
// passes std::bad_alloc on when memory runs out; the class throws nothing
// of its own.
class TOLVARIC_API CPtrTransBitmap {
public:
    CPtrTransBitmap();
    CPtrTransBitmap(const CPtrTransBitmap& other);
    virtual ~CPtrTransBitmap();
    CPtrTransBitmap& operator=(const CPtrTransBitmap& other);

    // Loading. `extended` is 0 unless the result is OPOS_E_EXTENDED.
    long SetBitmap(const char* fileName, long& extended);
    long SetBitmap(const char* data, long length, long& extended);

protected:
    long ReadFile(const char* fileName, CString& data, long& extended);
    long SeparateData(const char* data, long length, CString& fileHeader, CString& info,
                      CString& bitData);
    long CheckFileHeader(const char* fileHeader, long length);
    long CheckInfo(const char* info);

public:
    // Header access; 0 or null when no image is held.
    long GetWidth();
    long GetHeight();
    long GetBitCount();
    tagBITMAPFILEHEADER* GetFileHeader();
    tagBITMAPINFO* GetInfo();
    CString GetBitData();

protected:
    long GetColorTable(char* destination);
    long GetRGBStructSize();

public:
    // Scales the held image to width x height. Throws std::bad_alloc, before
    // allocating anything, when the scaled image or the scaling's working
    // memory would pass 2 GiB.
    long StretchData(long width, long height, int smooth);

    // Conversions into bands, top of the picture first. `color` -1 is black
    // and white; any other value is the COLORREF whose dots are wanted.
    // Rows the bit data lacks print blank, but a picture that claims far
    // more than its data holds is refused: when the bands would pass 16
    // bytes for each byte of bit data plus 64 MiB (each band counted 16
    // bytes more, for its element), a conversion, public or protected,
    // appends nothing and returns OPOS_E_ILLEGAL.
    long TransToColumn(CStringArray& bands, long bytesPerColumn, long columnCount, int fullLastBand,
                       long color);

protected:
    long TransToColumnMono(CStringArray& bands, long bytesPerColumn, long columnCount,
                           int fullLastBand);
    long TransToColumnColor(CStringArray& bands, long bytesPerColumn, long columnCount,
                            int fullLastBand, long color);

public:
    long TransToRaster(CStringArray& bands, long rowsPerBand, long color);

protected:
    long TransToRasterMono(CStringArray& bands, long rowsPerBand);
    long TransToRasterColor(CStringArray& bands, long rowsPerBand, long color);

    CString m_strFileHeader;  // the 14 file-header bytes
    CString m_strInfo;        // info header and colour table: bytes 14 up to bfOffBits
    CString m_strBitData;     // bytes bfOffBits to the end
};

#endif
