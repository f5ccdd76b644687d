// P/Invoke declarations of the Tolvaric C interface, and a small wrapper.
// Runs on Mono (Linux) and on .NET under Windows, in a 32-bit process there:
// the DLL is 32-bit.
//
// C's long is as wide as a pointer on every target the library is built for
// (LP64 Linux, 32-bit Windows), so it travels as IntPtr; size_t as UIntPtr.
using System;
using System.IO;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;

namespace Tolvaric
{
    // Every handle the libraries give is one of these: freed once, by the
    // runtime if not by Dispose, and never used after.
    public sealed class BitmapHandle : SafeHandleZeroOrMinusOneIsInvalid
    {
        public BitmapHandle() : base(true) {}
        protected override bool ReleaseHandle() { Native.tolvaric_bitmap_free(handle); return true; }
    }

    public sealed class BandsHandle : SafeHandleZeroOrMinusOneIsInvalid
    {
        public BandsHandle() : base(true) {}
        protected override bool ReleaseHandle() { Native.tolvaric_bands_free(handle); return true; }
    }

    public sealed class ImageHandle : SafeHandleZeroOrMinusOneIsInvalid
    {
        public ImageHandle() : base(true) {}
        protected override bool ReleaseHandle() { NativeImage.tolvaric_image_free(handle); return true; }
    }

    static class Handles
    {
        // A creation that gives no handle ran out of memory.
        public static T Created<T>(T h, string what) where T : SafeHandle
        {
            if (h == null || h.IsInvalid) throw new OutOfMemoryException("no memory for " + what);
            return h;
        }
    }

    public static class Native
    {
        const string Library = "tolvaric";  // libtolvaric.so, tolvaric.dll
        const CallingConvention Cdecl = CallingConvention.Cdecl;

        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_result_text(IntPtr result);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_version();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern BitmapHandle tolvaric_bitmap_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_bitmap_free(IntPtr bitmap);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_load_file(BitmapHandle bitmap, byte[] pathUtf8, out IntPtr extended);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_load_memory(BitmapHandle bitmap, byte[] data, UIntPtr length, out IntPtr extended);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_width(BitmapHandle bitmap);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_height(BitmapHandle bitmap);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_bitmap_bit_count(BitmapHandle bitmap);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_stretch(BitmapHandle bitmap, IntPtr width, IntPtr height, int smooth);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_raster(BitmapHandle bitmap, IntPtr rowsPerBand, IntPtr color, BandsHandle bands);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bitmap_column(BitmapHandle bitmap, IntPtr bytesPerColumn, IntPtr columnCount,
                                                           int fullLastBand, IntPtr color, BandsHandle bands);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern BandsHandle tolvaric_bands_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_bands_free(IntPtr bands);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern UIntPtr tolvaric_bands_count(BandsHandle bands);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bands_at(BandsHandle bands, UIntPtr index, out UIntPtr length);

        public const int FrameRaster = 0, FrameColumn = 1, FrameGraphics = 2;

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
        public static extern UIntPtr tolvaric_frame_job(BitmapHandle bitmap, ref FrameOptions options, byte[] buffer, UIntPtr capacity,
                                                        out IntPtr result, out IntPtr reason);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern UIntPtr tolvaric_frame_job_inks(BitmapHandle bitmap, ref FrameOptions options, IntPtr ink, byte[] buffer,
                                                             UIntPtr capacity, out IntPtr result, out IntPtr reason);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_frame_reason_text(IntPtr reason);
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
        readonly BitmapHandle bitmap = Handles.Created(Native.tolvaric_bitmap_new(), "a bitmap");
        readonly BandsHandle bands = Handles.Created(Native.tolvaric_bands_new(), "bands");

        // A BMP file; any other picture: Picture.Prepare(path).
        public static Bitmap Load(string path)
        {
            if (path == null) throw new ArgumentNullException("path");
            if (path.IndexOf('\0') >= 0) throw new ArgumentException("a path holds no NUL", "path");
            var b = new Bitmap();
            IntPtr extended;
            byte[] name = System.Text.Encoding.UTF8.GetBytes(path + "\0");
            try {
                Check(Native.tolvaric_bitmap_load_file(b.bitmap, name, out extended), extended);
            } catch {
                b.Dispose();
                throw;
            }
            return b;
        }

        // From Picture.Prepare: the prepared BMP file bytes; null otherwise.
        public byte[] Prepared { get; internal set; }

        // The bytes of a BMP file.
        public static Bitmap FromBytes(byte[] data)
        {
            if (data == null) throw new ArgumentNullException("data");
            var b = new Bitmap();
            IntPtr extended;
            try {
                Check(Native.tolvaric_bitmap_load_memory(b.bitmap, data, new UIntPtr((uint)data.Length), out extended), extended);
            } catch {
                b.Dispose();
                throw;
            }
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
        // from that band, by the raster, column or graphics preset (their
        // bytes are in tolvaric.h); bands that fit maxBandBytes with their
        // header (0: no limit); prefix and suffix bytes before and after.
        // An ink (a palette colour value) makes a two-ink job, its plane
        // printed in the second ink on the same paper: FrameGraphics only.
        public byte[] Frame(int preset, long rowsPerBand = 24, long bytesPerColumn = 3, long columnCount = 0,
                            bool singleDensity = false, long color = -1, long maxBandBytes = 0,
                            byte[] prefix = null, byte[] suffix = null, long ink = -1)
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
                var inkValue = new IntPtr(ink);
                UIntPtr size = Native.tolvaric_frame_job_inks(bitmap, ref o, inkValue, null, UIntPtr.Zero, out result, out reason);
                if (result != IntPtr.Zero)
                    throw new TolvaricException((long)result, Marshal.PtrToStringAnsi(Native.tolvaric_frame_reason_text(reason)));
                var job = new byte[(int)(ulong)size];
                Native.tolvaric_frame_job_inks(bitmap, ref o, inkValue, job, size, out result, out reason);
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
            long depth = BitCount;
            if (all.Length == 0 && depth != 1 && depth != 4 && depth != 8)
                // The conversions succeed with nothing for other depths.
                throw new TolvaricException(106, depth + "-bit: prepare it first (Picture.Prepare); the conversions give "
                                                 + "bands for 1-, 4- and 8-bit images only");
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
            bands.Dispose();
            bitmap.Dispose();
        }
    }
}
