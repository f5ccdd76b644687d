// P/Invoke declarations of the Tolvaric C interface, and a small wrapper.
// Runs on Mono (Linux) and on .NET under Windows, in a 32-bit process there:
// the DLL is 32-bit.
//
// C's long is as wide as a pointer on every target the library is built for
// (LP64 Linux, 32-bit Windows), so it travels as IntPtr; size_t as UIntPtr.
using System;
using System.Runtime.InteropServices;

namespace Tolvaric
{
    public static class Native
    {
        const string Library = "tolvaric";  // libtolvaric.so, tolvaric.dll
        const CallingConvention Cdecl = CallingConvention.Cdecl;

        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_result_text(IntPtr result);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_version();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_bitmap_free(IntPtr bitmap);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_load_file(IntPtr bitmap, byte[] pathUtf8, out IntPtr extended);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_load_memory(IntPtr bitmap, byte[] data, UIntPtr length, out IntPtr extended);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_width(IntPtr bitmap);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_height(IntPtr bitmap);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_bit_count(IntPtr bitmap);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_stretch(IntPtr bitmap, IntPtr width, IntPtr height, int smooth);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_raster(IntPtr bitmap, IntPtr rowsPerBand, IntPtr color, IntPtr bands);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_column(IntPtr bitmap, IntPtr bytesPerColumn, IntPtr columnCount,
                                                           int fullLastBand, IntPtr color, IntPtr bands);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bands_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_bands_free(IntPtr bands);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern UIntPtr tolvaric_bands_count(IntPtr bands);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bands_at(IntPtr bands, UIntPtr index, out UIntPtr length);

        public const int FrameRaster = 0, FrameColumn = 1;

        // tolvaric_frame_options, field for field.
        [StructLayout(LayoutKind.Sequential)]
        public struct FrameOptions
        {
            public int preset;
            public IntPtr rowsPerBand, bytesPerColumn, columnCount;
            public int singleDensity;
            public IntPtr color, maxBandBytes;
            public IntPtr jobPrefix;
            public UIntPtr jobPrefixLength;
            public IntPtr jobSuffix;
            public UIntPtr jobSuffixLength;
        }

        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_frame_defaults(ref FrameOptions options);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern UIntPtr tolvaric_frame_job(IntPtr bitmap, ref FrameOptions options, byte[] buffer, UIntPtr capacity,
                                                        out IntPtr result, out IntPtr reason);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_frame_reason_text(IntPtr reason);

        // The picture library (libtolvaric_image.so, tolvaric_image.dll).
        const string ImageLibrary = "tolvaric_image";

        // tolvaric_image_options, field for field (C's unsigned long as UIntPtr).
        [StructLayout(LayoutKind.Sequential)]
        public struct ImageOptions
        {
            public UIntPtr background;
            public int rotate;
            public IntPtr width, paperWidth;
            public int align;
            public double brightness, contrast, gamma;
            public int dither, threshold, serpentine, twoColour;
            public UIntPtr ink, pixelCap;
            public IntPtr dpi;
        }

        [DllImport(ImageLibrary, CallingConvention = Cdecl)] public static extern void tolvaric_image_options_init(ref ImageOptions options);
        [DllImport(ImageLibrary, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_image_new();
        [DllImport(ImageLibrary, CallingConvention = Cdecl)] public static extern void tolvaric_image_free(IntPtr image);
        [DllImport(ImageLibrary, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_image_job_memory(IntPtr image, byte[] data, UIntPtr length, ref ImageOptions options,
                                                              ref FrameOptions frame, out IntPtr reason);
        [DllImport(ImageLibrary, CallingConvention = Cdecl)]
        public static extern UIntPtr tolvaric_image_job(IntPtr image, byte[] buffer, UIntPtr capacity);
        [DllImport(ImageLibrary, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_image_error_text(IntPtr error);
    }

    // A picture (PNG, JPEG, GIF or BMP) straight to a print job.
    public static class Picture
    {
        // Fitted to `width` dots (0: as it is, or shrunk to `paperWidth`),
        // Floyd-Steinberg dots unless `dither` says otherwise (0 threshold to
        // 5 Atkinson, as tolvaric_image.h numbers them), framed as
        // Bitmap.Frame frames. A refusal throws TolvaricException, its Code
        // the picture library's code.
        public static byte[] Job(byte[] picture, int preset, long width = 0, long paperWidth = 0, int dither = 4,
                                 long rowsPerBand = 24, long bytesPerColumn = 3, long maxBandBytes = 0)
        {
            var o = new Native.ImageOptions();
            Native.tolvaric_image_options_init(ref o);
            o.width = new IntPtr(width);
            o.paperWidth = new IntPtr(paperWidth);
            o.dither = dither;
            var f = new Native.FrameOptions();
            Native.tolvaric_frame_defaults(ref f);
            f.preset = preset;
            f.rowsPerBand = new IntPtr(rowsPerBand);
            f.bytesPerColumn = new IntPtr(bytesPerColumn);
            f.maxBandBytes = new IntPtr(maxBandBytes);
            IntPtr image = Native.tolvaric_image_new();
            if (image == IntPtr.Zero) throw new OutOfMemoryException();
            try {
                IntPtr reason;
                IntPtr code = Native.tolvaric_image_job_memory(image, picture, new UIntPtr((uint)picture.Length), ref o, ref f,
                                                               out reason);
                if (code != IntPtr.Zero) {
                    string why = Marshal.PtrToStringAnsi(Native.tolvaric_image_error_text(code));
                    if (reason != IntPtr.Zero) why += ": " + Marshal.PtrToStringAnsi(Native.tolvaric_frame_reason_text(reason));
                    throw new TolvaricException((long)code, why);
                }
                var job = new byte[(int)(ulong)Native.tolvaric_image_job(image, null, UIntPtr.Zero)];
                Native.tolvaric_image_job(image, job, new UIntPtr((uint)job.Length));
                return job;
            } finally {
                Native.tolvaric_image_free(image);
            }
        }
    }

    public class TolvaricException : Exception
    {
        public readonly long Code, Extended;

        public TolvaricException(long code, long extended)
            : base(Text(code) + (extended != 0 ? "; " + Text(extended) : ""))
        {
            Code = code;
            Extended = extended;
        }

        // A refused print job: Code is TOLVARIC_E_ILLEGAL, the message says why.
        public TolvaricException(long code, string why) : base(Text(code) + ": " + why) { Code = code; }

        public static string Text(long code)
        {
            return Marshal.PtrToStringAnsi(Native.tolvaric_result_text(new IntPtr(code)));
        }
    }

    // One BMP image, and the bands of its last conversion, which every
    // conversion reuses. One thread at a time.
    public sealed class Bitmap : IDisposable
    {
        IntPtr bitmap = Native.tolvaric_bitmap_new();
        IntPtr bands = Native.tolvaric_bands_new();

        public static Bitmap Load(string path)
        {
            var b = new Bitmap();
            IntPtr extended;
            byte[] name = System.Text.Encoding.UTF8.GetBytes(path + "\0");
            Check(Native.tolvaric_bitmap_load_file(b.bitmap, name, out extended), extended);
            return b;
        }

        public long Width { get { return (long)Native.tolvaric_bitmap_width(bitmap); } }
        public long Height { get { return (long)Native.tolvaric_bitmap_height(bitmap); } }
        public long BitCount { get { return (long)Native.tolvaric_bitmap_bit_count(bitmap); } }

        public void Stretch(long width, long height, bool smooth)
        {
            Check(Native.tolvaric_bitmap_stretch(bitmap, new IntPtr(width), new IntPtr(height), smooth ? 1 : 0), IntPtr.Zero);
        }

        // color -1: every dark dot; otherwise red + 256 * green + 65536 * blue.
        public byte[][] Raster(long rowsPerBand, long color = -1)
        {
            Check(Native.tolvaric_bitmap_raster(bitmap, new IntPtr(rowsPerBand), new IntPtr(color), bands), IntPtr.Zero);
            return Bands();
        }

        public byte[][] Column(long bytesPerColumn, long columnCount = 0, bool fullLastBand = false, long color = -1)
        {
            Check(Native.tolvaric_bitmap_column(bitmap, new IntPtr(bytesPerColumn), new IntPtr(columnCount),
                                                fullLastBand ? 1 : 0, new IntPtr(color), bands), IntPtr.Zero);
            return Bands();
        }

        // A whole print job: each band behind a header whose size fields come
        // from that band, by the raster or column preset (their bytes are in
        // tolvaric.h); bands that fit maxBandBytes with their header (0: no
        // limit); prefix and suffix bytes before and after.
        public byte[] Frame(int preset, long rowsPerBand = 24, long bytesPerColumn = 3, long columnCount = 0,
                            bool singleDensity = false, long color = -1, long maxBandBytes = 0,
                            byte[] prefix = null, byte[] suffix = null)
        {
            var o = new Native.FrameOptions();
            Native.tolvaric_frame_defaults(ref o);
            o.preset = preset;
            o.rowsPerBand = new IntPtr(rowsPerBand);
            o.bytesPerColumn = new IntPtr(bytesPerColumn);
            o.columnCount = new IntPtr(columnCount);
            o.singleDensity = singleDensity ? 1 : 0;
            o.color = new IntPtr(color);
            o.maxBandBytes = new IntPtr(maxBandBytes);
            prefix = prefix ?? new byte[0];
            suffix = suffix ?? new byte[0];
            GCHandle before = GCHandle.Alloc(prefix, GCHandleType.Pinned), after = GCHandle.Alloc(suffix, GCHandleType.Pinned);
            try {
                o.jobPrefix = before.AddrOfPinnedObject();
                o.jobPrefixLength = new UIntPtr((uint)prefix.Length);
                o.jobSuffix = after.AddrOfPinnedObject();
                o.jobSuffixLength = new UIntPtr((uint)suffix.Length);
                IntPtr result, reason;
                UIntPtr size = Native.tolvaric_frame_job(bitmap, ref o, null, UIntPtr.Zero, out result, out reason);
                if (result != IntPtr.Zero)
                    throw new TolvaricException((long)result, Marshal.PtrToStringAnsi(Native.tolvaric_frame_reason_text(reason)));
                var job = new byte[(int)(ulong)size];
                Native.tolvaric_frame_job(bitmap, ref o, job, size, out result, out reason);
                Check(result, IntPtr.Zero);
                return job;
            } finally {
                before.Free();
                after.Free();
            }
        }

        byte[][] Bands()
        {
            var all = new byte[(int)(ulong)Native.tolvaric_bands_count(bands)][];
            for (int i = 0; i < all.Length; ++i) {
                UIntPtr length;
                IntPtr at = Native.tolvaric_bands_at(bands, new UIntPtr((uint)i), out length);
                all[i] = new byte[(int)(ulong)length];
                if (all[i].Length > 0) Marshal.Copy(at, all[i], 0, all[i].Length);
            }
            return all;
        }

        static void Check(IntPtr result, IntPtr extended)
        {
            if (result != IntPtr.Zero) throw new TolvaricException((long)result, (long)extended);
        }

        public void Dispose()
        {
            Native.tolvaric_bands_free(bands);
            Native.tolvaric_bitmap_free(bitmap);
            bands = bitmap = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        ~Bitmap() { Dispose(); }
    }
}
