// CPtrMisc: stateless helpers for printer services: BinaryConversion text,
// station and map-mode mapping, comma lists, and message-pumping waits.
#ifndef TOLVARIC_PTRMISC_H
#define TOLVARIC_PTRMISC_H

#include "tolvaric/ByteString.h"
#include "tolvaric/Export.h"
#include "tolvaric/ResultCodes.h"

#ifndef TOLVARIC_NO_OPOS_NAMES
constexpr long OPOS_BC_NONE = 0;
constexpr long OPOS_BC_NIBBLE = 1;
constexpr long OPOS_BC_DECIMAL = 2;

constexpr long PTR_S_JOURNAL = 1;
constexpr long PTR_S_RECEIPT = 2;
constexpr long PTR_S_SLIP = 4;
constexpr long PTR_TWO_RECEIPT_JOURNAL = 0x8003;
constexpr long PTR_TWO_SLIP_JOURNAL = 0x8005;
constexpr long PTR_TWO_SLIP_RECEIPT = 0x8006;

constexpr long PTR_MM_DOTS = 1;
constexpr long PTR_MM_TWIPS = 2;
constexpr long PTR_MM_ENGLISH = 3;
constexpr long PTR_MM_METRIC = 4;
#endif

class TOLVARIC_API CPtrMisc {
public:
    CPtrMisc();
    CPtrMisc(const CPtrMisc& other);
    virtual ~CPtrMisc();
    CPtrMisc& operator=(const CPtrMisc& other);

    // BinaryConversion: mode 0 none, 1 nibble, 2 decimal.
    static void ConvertToASCII(long mode, const char* data, long length, CString& text);
    static long ConvertToBinary(long mode, const char* text, long length, CString& data);
    // `text` points at an automation string (BSTR) of 16-bit characters.
    static long ConvertToBinary(long mode, unsigned short** text, CString& data);
    // `text` is the data pointer of an automation string that holds bytes.
    static long ConvertToBinary(long mode, const char* text, CString& data);

    static long GetStationIndex(long station);
    static long GetStation(long index, long secondIndex);
    static long DotToMap(long value, long mapMode, long dotsPerInch);
    static long MapToDot(long value, long mapMode, long dotsPerInch);

    // Fills `values` with the list's numbers and a closing 0 when `count`
    // is large enough; always returns the size needed.
    static long SepalateList(CString list, long count, long* values);

    static void SleepWPM(unsigned long time, unsigned int firstMessage, unsigned int lastMessage,
                         int discard, unsigned long threadId, int allMessages, int discard2);
    static unsigned long WaitForSingleObjectWPM(void* handle, unsigned long time,
                                                unsigned int firstMessage, unsigned int lastMessage,
                                                int discard, unsigned long threadId,
                                                int allMessages, int discard2);
    static void ProcessMessage(unsigned int firstMessage, unsigned int lastMessage, int discard,
                               int allMessages, int discard2);
};

#endif
