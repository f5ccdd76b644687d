// Previews on Windows: the Windows Imaging Component's PNG encoder, which
// every Windows (and Wine) has.
#include <initguid.h>  // before wincodec.h, so that this file defines the GUIDs it uses

#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <vector>

#include "../Preview.h"

namespace tool {
namespace {

// Holds one COM reference and releases it at the end of the scope, so every early return cleans
// up. It cannot be copied, as two holders would release the same reference twice. Calls that fill
// &p need it still null, or the old reference is lost.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
};

// Calls CoUninitialize only if CoInitializeEx succeeded, S_FALSE included. It must be declared
// before any Ref, so that it is destroyed after them and COM outlives the objects.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

// Returns true on failure, so calls chained with || stop at the first one that fails, and error
// names that step. wsprintfA is not told the buffer's size: the fixed text, eight digits and the
// end take 29 of the 96 bytes, which leaves 67 for step.
bool Failed(HRESULT hr, const char* step, std::string& error) {
    if (SUCCEEDED(hr)) return false;
    char text[96];
    wsprintfA(text, "%s failed (HRESULT 0x%08lX)", step, static_cast<unsigned long>(hr));
    error = text;
    return true;
}

}  // namespace

bool PngAvailable() { return true; }

bool EncodePng(const DotPicture& picture, std::string& png, std::string& error) {
    ComScope com;
    // RPC_E_CHANGED_MODE means the thread already runs COM in another mode, which serves here too.
    if (FAILED(com.hr) && com.hr != RPC_E_CHANGED_MODE) return !Failed(com.hr, "CoInitializeEx", error);
    Ref<IWICImagingFactory> factory;
    if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory.p)),
               "creating the imaging factory", error))
        return false;
    // TRUE makes the stream own its memory and free it on the last Release.
    Ref<IStream> memory;
    if (Failed(CreateStreamOnHGlobal(nullptr, TRUE, &memory.p), "CreateStreamOnHGlobal", error)) return false;
    Ref<IWICBitmapEncoder> encoder;
    if (Failed(factory.p->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p), "CreateEncoder", error) ||
        Failed(encoder.p->Initialize(memory.p, WICBitmapEncoderNoCache), "initialising the encoder", error))
        return false;
    Ref<IWICBitmapFrameEncode> frame;
    if (Failed(encoder.p->CreateNewFrame(&frame.p, nullptr), "CreateNewFrame", error) ||
        Failed(frame.p->Initialize(nullptr), "initialising the frame", error) ||
        Failed(frame.p->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)), "SetSize", error))
        return false;
    // SetPixelFormat writes its choice back into this variable, hence a copy and not the constant.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (Failed(frame.p->SetPixelFormat(&format), "SetPixelFormat", error)) return false;
    // The encoder may pick another format for the frame; only this one is written.
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        error = "the PNG encoder does not take 24-bit rows";
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: 5 dots take 15 bytes, and (15 + 3) / 4 * 4 = 16.
    const UINT stride = static_cast<UINT>((picture.width * 3 + 3) / 4 * 4);
    std::vector<BYTE> rows(static_cast<size_t>(stride) * static_cast<size_t>(picture.height));
    for (long y = 0; y < picture.height; ++y)
        for (long x = 0; x < picture.width; ++x) {
            const uint8_t* c = picture.palette[picture.pixels[static_cast<size_t>(y * picture.width + x)]];
            BYTE* out = &rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
            // The palette holds red, green, blue; the frame takes blue first.
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
        }
    // The frame is committed before the encoder, and both before the size is read, as the PNG is
    // not complete until then.
    if (Failed(frame.p->WritePixels(static_cast<UINT>(picture.height), stride, static_cast<UINT>(rows.size()), rows.data()),
               "WritePixels", error) ||
        Failed(frame.p->Commit(), "committing the frame", error) || Failed(encoder.p->Commit(), "committing the PNG", error))
        return false;
    STATSTG stat{};
    // Without the name, Stat allocates nothing that would have to be freed.
    if (Failed(memory.p->Stat(&stat, STATFLAG_NONAME), "reading the stream's size", error)) return false;
    png.assign(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    ULONG read = 0;
    // Writing left the position past the start, so the stream is rewound before it is read.
    if (Failed(memory.p->Seek(start, STREAM_SEEK_SET, nullptr), "seeking the stream", error) ||
        (!png.empty() && Failed(memory.p->Read(&png[0], static_cast<ULONG>(png.size()), &read), "reading the PNG", error)))
        return false;
    png.resize(read);
    return true;
}

}  // namespace tool
