// PNG, JPEG and GIF through the Windows Imaging Component, which every
// Windows (and Wine) has: nothing is shipped for it.
#include <initguid.h>  // before wincodec.h, so that this file defines the GUIDs it uses

#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <utility>

#include "platform/PictureCodec.h"

namespace tolvaric {
namespace platform {
namespace {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p_) p_->Release();
    }
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM on this thread for the call. A thread that the caller has already
// set up in another mode keeps it; the component works in either.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

image::Error Failure(HRESULT hr) { return hr == E_OUTOFMEMORY ? image::Error::OutOfMemory : image::Error::Corrupt; }

const GUID& ContainerOf(PictureFormat format) {
    switch (format) {
    case PictureFormat::Png: return GUID_ContainerFormatPng;
    case PictureFormat::Jpeg: return GUID_ContainerFormatJpeg;
    default: return GUID_ContainerFormatGif;
    }
}

}  // namespace

image::Error DecodePicture(PictureFormat format, const std::uint8_t* data, std::size_t length, std::uint32_t width,
                           std::uint32_t height, std::uint8_t* rgba) {
    const unsigned long long bytes = 4ull * width * height;
    if (length > UINT_MAX || bytes > UINT_MAX) return image::Error::TooLarge;  // the component counts in 32 bits
    ComScope com;
    if (!com.Usable()) return image::Error::Unsupported;
    Ref<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory.Out()));
    if (FAILED(hr)) return image::Error::Unsupported;
    Ref<IWICStream> stream;
    if (FAILED(hr = factory->CreateStream(stream.Out()))) return Failure(hr);
    // The stream only reads the buffer, whatever its signature says.
    if (FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(length)))) return Failure(hr);
    Ref<IWICBitmapDecoder> decoder;
    if (FAILED(hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                     decoder.Out())))
        return Failure(hr);
    GUID container;
    if (FAILED(decoder->GetContainerFormat(&container)) || !IsEqualGUID(container, ContainerOf(format)))
        return image::Error::Corrupt;
    Ref<IWICBitmapFrameDecode> frame;
    if (FAILED(hr = decoder->GetFrame(0, frame.Out()))) return Failure(hr);
    UINT w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h)) || w != width || h != height) return image::Error::Corrupt;
    Ref<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(converter.Out()))) return Failure(hr);
    if (FAILED(hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                          0.0, WICBitmapPaletteTypeCustom)))
        return Failure(hr);
    if (FAILED(hr = converter->CopyPixels(nullptr, 4 * width, static_cast<UINT>(bytes), rgba))) return Failure(hr);
    for (unsigned long long i = 0; i < bytes; i += 4) std::swap(rgba[i], rgba[i + 2]);  // BGRA to RGBA
    return image::Error::None;
}

image::Error DecodePictureRows(PictureFormat format, const std::uint8_t* data, std::size_t length,
                               std::uint32_t width, std::uint32_t height, int, RowSink& sink) {
    // The component decodes whole frames.
    return DecodePictureWhole(format, data, length, width, height, sink);
}

}  // namespace platform
}  // namespace tolvaric
