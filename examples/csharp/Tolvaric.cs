// P/Invoke declarations of the Tolvaric C interface, and a small wrapper.
// Runs on Mono (Linux) and on .NET under Windows, in a 32-bit or a 64-bit
// process: load the DLL of the process's own width.
//
// C's long is 32-bit on Windows, in 32-bit and 64-bit processes alike, and
// as wide as a pointer on Linux: Native declares the C interface for both
// (Llp64, Lp64) and chooses at run time; its own methods take and give C#
// long. size_t is UIntPtr.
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

        // C's long: 32-bit on Windows (x86 and x64 alike) and in any 32-bit
        // process, as wide as a pointer on 64-bit Linux. Both sets of
        // declarations are here; the methods below choose at run time and
        // take and give C# long.
        public static readonly bool LongIs32Bits =
            IntPtr.Size == 4 || Environment.OSVersion.Platform == PlatformID.Win32NT;

        // long as int: Windows, and any 32-bit process.
        internal static class Llp64
        {
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_result_text(int result);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_bitmap_load_file(BitmapHandle bitmap, byte[] pathUtf8, out int extended);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_bitmap_load_memory(BitmapHandle bitmap, byte[] data, UIntPtr length, out int extended);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern int tolvaric_bitmap_width(BitmapHandle bitmap);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern int tolvaric_bitmap_height(BitmapHandle bitmap);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern int tolvaric_bitmap_bit_count(BitmapHandle bitmap);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_bitmap_stretch(BitmapHandle bitmap, int width, int height, int smooth);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_bitmap_raster(BitmapHandle bitmap, int rowsPerBand, int color, BandsHandle bands);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_bitmap_column(BitmapHandle bitmap, int bytesPerColumn, int columnCount,
                                                             int fullLastBand, int color, BandsHandle bands);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_frame_defaults(ref FrameOptions options);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern UIntPtr tolvaric_frame_job(BitmapHandle bitmap, ref FrameOptions options, byte[] buffer,
                                                            UIntPtr capacity, out int result, out int reason);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern UIntPtr tolvaric_frame_job_inks(BitmapHandle bitmap, ref FrameOptions options, int ink,
                                                                 byte[] buffer, UIntPtr capacity, out int result, out int reason);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_frame_reason_text(int reason);

            // tolvaric_frame_options, field for field.
            [StructLayout(LayoutKind.Sequential)]
            public struct FrameOptions
            {
                public int preset;
                public int rowsPerBand, bytesPerColumn, columnCount;
                public int singleDensity;
                public int color, maxBandBytes;
                public IntPtr jobPrefix;
                public UIntPtr jobPrefixLength;
                public IntPtr jobSuffix;
                public UIntPtr jobSuffixLength;
            }
        }

        // long as IntPtr: 64-bit Linux.
        internal static class Lp64
        {
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_result_text(IntPtr result);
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
            [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_frame_defaults(ref FrameOptions options);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern UIntPtr tolvaric_frame_job(BitmapHandle bitmap, ref FrameOptions options, byte[] buffer,
                                                            UIntPtr capacity, out IntPtr result, out IntPtr reason);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern UIntPtr tolvaric_frame_job_inks(BitmapHandle bitmap, ref FrameOptions options, IntPtr ink,
                                                                 byte[] buffer, UIntPtr capacity, out IntPtr result, out IntPtr reason);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_frame_reason_text(IntPtr reason);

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
        }

        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_version();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern BitmapHandle tolvaric_bitmap_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_bitmap_free(IntPtr bitmap);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern BandsHandle tolvaric_bands_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_bands_free(IntPtr bands);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern UIntPtr tolvaric_bands_count(BandsHandle bands);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern IntPtr tolvaric_bands_at(BandsHandle bands, UIntPtr index, out UIntPtr length);

        // A C long from C#: refused, never cut, when it does not fit.
        internal static int L32(long value) { return checked((int)value); }
        internal static IntPtr L64(long value) { return new IntPtr(value); }

        public static IntPtr tolvaric_result_text(long result)
        {
            return LongIs32Bits ? Llp64.tolvaric_result_text(L32(result)) : Lp64.tolvaric_result_text(L64(result));
        }

        public static long tolvaric_bitmap_load_file(BitmapHandle bitmap, byte[] pathUtf8, out long extended)
        {
            if (LongIs32Bits) {
                int e;
                int r = Llp64.tolvaric_bitmap_load_file(bitmap, pathUtf8, out e);
                extended = e;
                return r;
            } else {
                IntPtr e;
                IntPtr r = Lp64.tolvaric_bitmap_load_file(bitmap, pathUtf8, out e);
                extended = (long)e;
                return (long)r;
            }
        }

        public static long tolvaric_bitmap_load_memory(BitmapHandle bitmap, byte[] data, UIntPtr length, out long extended)
        {
            if (LongIs32Bits) {
                int e;
                int r = Llp64.tolvaric_bitmap_load_memory(bitmap, data, length, out e);
                extended = e;
                return r;
            } else {
                IntPtr e;
                IntPtr r = Lp64.tolvaric_bitmap_load_memory(bitmap, data, length, out e);
                extended = (long)e;
                return (long)r;
            }
        }

        public static long tolvaric_bitmap_width(BitmapHandle bitmap)
        {
            return LongIs32Bits ? Llp64.tolvaric_bitmap_width(bitmap) : (long)Lp64.tolvaric_bitmap_width(bitmap);
        }

        public static long tolvaric_bitmap_height(BitmapHandle bitmap)
        {
            return LongIs32Bits ? Llp64.tolvaric_bitmap_height(bitmap) : (long)Lp64.tolvaric_bitmap_height(bitmap);
        }

        public static long tolvaric_bitmap_bit_count(BitmapHandle bitmap)
        {
            return LongIs32Bits ? Llp64.tolvaric_bitmap_bit_count(bitmap) : (long)Lp64.tolvaric_bitmap_bit_count(bitmap);
        }

        public static long tolvaric_bitmap_stretch(BitmapHandle bitmap, long width, long height, int smooth)
        {
            return LongIs32Bits ? Llp64.tolvaric_bitmap_stretch(bitmap, L32(width), L32(height), smooth)
                                : (long)Lp64.tolvaric_bitmap_stretch(bitmap, L64(width), L64(height), smooth);
        }

        public static long tolvaric_bitmap_raster(BitmapHandle bitmap, long rowsPerBand, long color, BandsHandle bands)
        {
            return LongIs32Bits ? Llp64.tolvaric_bitmap_raster(bitmap, L32(rowsPerBand), L32(color), bands)
                                : (long)Lp64.tolvaric_bitmap_raster(bitmap, L64(rowsPerBand), L64(color), bands);
        }

        public static long tolvaric_bitmap_column(BitmapHandle bitmap, long bytesPerColumn, long columnCount,
                                                  int fullLastBand, long color, BandsHandle bands)
        {
            return LongIs32Bits
                ? Llp64.tolvaric_bitmap_column(bitmap, L32(bytesPerColumn), L32(columnCount), fullLastBand, L32(color), bands)
                : (long)Lp64.tolvaric_bitmap_column(bitmap, L64(bytesPerColumn), L64(columnCount), fullLastBand, L64(color),
                                                    bands);
        }

        public const int FrameRaster = 0, FrameColumn = 1, FrameGraphics = 2;

        // tolvaric_frame_options with its longs as C# long; copied into the
        // declaration of this process's data model for each call.
        public struct FrameOptions
        {
            public int preset;
            public long rowsPerBand, bytesPerColumn, columnCount;
            public int singleDensity;
            public long color, maxBandBytes;
            public IntPtr jobPrefix;
            public UIntPtr jobPrefixLength;
            public IntPtr jobSuffix;
            public UIntPtr jobSuffixLength;
        }

        internal static Llp64.FrameOptions To32(FrameOptions o)
        {
            var n = new Llp64.FrameOptions();
            n.preset = o.preset;
            n.rowsPerBand = L32(o.rowsPerBand);
            n.bytesPerColumn = L32(o.bytesPerColumn);
            n.columnCount = L32(o.columnCount);
            n.singleDensity = o.singleDensity;
            n.color = L32(o.color);
            n.maxBandBytes = L32(o.maxBandBytes);
            n.jobPrefix = o.jobPrefix;
            n.jobPrefixLength = o.jobPrefixLength;
            n.jobSuffix = o.jobSuffix;
            n.jobSuffixLength = o.jobSuffixLength;
            return n;
        }

        internal static Lp64.FrameOptions To64(FrameOptions o)
        {
            var n = new Lp64.FrameOptions();
            n.preset = o.preset;
            n.rowsPerBand = L64(o.rowsPerBand);
            n.bytesPerColumn = L64(o.bytesPerColumn);
            n.columnCount = L64(o.columnCount);
            n.singleDensity = o.singleDensity;
            n.color = L64(o.color);
            n.maxBandBytes = L64(o.maxBandBytes);
            n.jobPrefix = o.jobPrefix;
            n.jobPrefixLength = o.jobPrefixLength;
            n.jobSuffix = o.jobSuffix;
            n.jobSuffixLength = o.jobSuffixLength;
            return n;
        }

        public static void tolvaric_frame_defaults(ref FrameOptions options)
        {
            var o = new FrameOptions();
            if (LongIs32Bits) {
                var n = new Llp64.FrameOptions();
                Llp64.tolvaric_frame_defaults(ref n);
                o.preset = n.preset;
                o.rowsPerBand = n.rowsPerBand;
                o.bytesPerColumn = n.bytesPerColumn;
                o.columnCount = n.columnCount;
                o.singleDensity = n.singleDensity;
                o.color = n.color;
                o.maxBandBytes = n.maxBandBytes;
                o.jobPrefix = n.jobPrefix;
                o.jobPrefixLength = n.jobPrefixLength;
                o.jobSuffix = n.jobSuffix;
                o.jobSuffixLength = n.jobSuffixLength;
            } else {
                var n = new Lp64.FrameOptions();
                Lp64.tolvaric_frame_defaults(ref n);
                o.preset = n.preset;
                o.rowsPerBand = (long)n.rowsPerBand;
                o.bytesPerColumn = (long)n.bytesPerColumn;
                o.columnCount = (long)n.columnCount;
                o.singleDensity = n.singleDensity;
                o.color = (long)n.color;
                o.maxBandBytes = (long)n.maxBandBytes;
                o.jobPrefix = n.jobPrefix;
                o.jobPrefixLength = n.jobPrefixLength;
                o.jobSuffix = n.jobSuffix;
                o.jobSuffixLength = n.jobSuffixLength;
            }
            options = o;
        }

        public static UIntPtr tolvaric_frame_job(BitmapHandle bitmap, ref FrameOptions options, byte[] buffer, UIntPtr capacity,
                                                 out long result, out long reason)
        {
            if (LongIs32Bits) {
                var n = To32(options);
                int r, why;
                UIntPtr size = Llp64.tolvaric_frame_job(bitmap, ref n, buffer, capacity, out r, out why);
                result = r;
                reason = why;
                return size;
            } else {
                var n = To64(options);
                IntPtr r, why;
                UIntPtr size = Lp64.tolvaric_frame_job(bitmap, ref n, buffer, capacity, out r, out why);
                result = (long)r;
                reason = (long)why;
                return size;
            }
        }

        public static UIntPtr tolvaric_frame_job_inks(BitmapHandle bitmap, ref FrameOptions options, long ink, byte[] buffer,
                                                      UIntPtr capacity, out long result, out long reason)
        {
            if (LongIs32Bits) {
                var n = To32(options);
                int r, why;
                UIntPtr size = Llp64.tolvaric_frame_job_inks(bitmap, ref n, L32(ink), buffer, capacity, out r, out why);
                result = r;
                reason = why;
                return size;
            } else {
                var n = To64(options);
                IntPtr r, why;
                UIntPtr size = Lp64.tolvaric_frame_job_inks(bitmap, ref n, L64(ink), buffer, capacity, out r, out why);
                result = (long)r;
                reason = (long)why;
                return size;
            }
        }

        public static IntPtr tolvaric_frame_reason_text(long reason)
        {
            return LongIs32Bits ? Llp64.tolvaric_frame_reason_text(L32(reason))
                                : Lp64.tolvaric_frame_reason_text(L64(reason));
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
            return Marshal.PtrToStringAnsi(Native.tolvaric_result_text(code));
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
            byte[] name = System.Text.Encoding.UTF8.GetBytes(path + "\0");
            return Loaded((BitmapHandle h, out long extended) => Native.tolvaric_bitmap_load_file(h, name, out extended));
        }

        // From Picture.Prepare: the prepared BMP file bytes; null otherwise.
        public byte[] Prepared { get; internal set; }

        // The bytes of a BMP file.
        public static Bitmap FromBytes(byte[] data)
        {
            if (data == null) throw new ArgumentNullException("data");
            return Loaded((BitmapHandle h, out long extended) =>
                Native.tolvaric_bitmap_load_memory(h, data, new UIntPtr((uint)data.Length), out extended));
        }

        delegate long Loader(BitmapHandle bitmap, out long extended);

        // A new Bitmap that `load` filled; disposed, not leaked, when it fails.
        static Bitmap Loaded(Loader load)
        {
            var b = new Bitmap();
            try {
                long extended;
                Check(load(b.bitmap, out extended), extended);
            } catch {
                b.Dispose();
                throw;
            }
            return b;
        }

        public long Width { get { return Native.tolvaric_bitmap_width(bitmap); } }
        public long Height { get { return Native.tolvaric_bitmap_height(bitmap); } }
        public long BitCount { get { return Native.tolvaric_bitmap_bit_count(bitmap); } }

        public void Stretch(long width, long height, bool smooth)
        {
            Check(Native.tolvaric_bitmap_stretch(bitmap, width, height, smooth ? 1 : 0), 0);
        }

        // color -1: every dark dot; otherwise red + 256 * green + 65536 * blue.
        public byte[][] Raster(long rowsPerBand, long color = -1)
        {
            Check(Native.tolvaric_bitmap_raster(bitmap, rowsPerBand, color, bands), 0);
            return Bands();
        }

        public byte[][] Column(long bytesPerColumn, long columnCount = 0, bool fullLastBand = false, long color = -1)
        {
            Check(Native.tolvaric_bitmap_column(bitmap, bytesPerColumn, columnCount, fullLastBand ? 1 : 0, color, bands), 0);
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
            o.rowsPerBand = rowsPerBand;
            o.bytesPerColumn = bytesPerColumn;
            o.columnCount = columnCount;
            o.singleDensity = singleDensity ? 1 : 0;
            o.color = color;
            o.maxBandBytes = maxBandBytes;
            prefix = prefix ?? new byte[0];
            suffix = suffix ?? new byte[0];
            GCHandle before = GCHandle.Alloc(prefix, GCHandleType.Pinned), after = GCHandle.Alloc(suffix, GCHandleType.Pinned);
            try {
                o.jobPrefix = before.AddrOfPinnedObject();
                o.jobPrefixLength = new UIntPtr((uint)prefix.Length);
                o.jobSuffix = after.AddrOfPinnedObject();
                o.jobSuffixLength = new UIntPtr((uint)suffix.Length);
                long result, reason;
                UIntPtr size = Native.tolvaric_frame_job_inks(bitmap, ref o, ink, null, UIntPtr.Zero, out result, out reason);
                if (result != 0)
                    throw new TolvaricException(result, Marshal.PtrToStringAnsi(Native.tolvaric_frame_reason_text(reason)));
                var job = new byte[(int)(ulong)size];
                Native.tolvaric_frame_job_inks(bitmap, ref o, ink, job, size, out result, out reason);
                Check(result, 0);
                return job;
            } finally {
                before.Free();
                after.Free();
            }
        }

        byte[][] Bands()
        {
            var all = new byte[(int)(ulong)Native.tolvaric_bands_count(bands)][];
            if (all.Length == 0) {
                // The conversions succeed with nothing for other depths.
                long depth = BitCount;
                if (depth != 1 && depth != 4 && depth != 8)
                    throw new TolvaricException(106, depth + "-bit: prepare it first (Picture.Prepare); the conversions "
                                                     + "give bands for 1-, 4- and 8-bit images only");
            }
            for (int i = 0; i < all.Length; ++i) {
                UIntPtr length;
                IntPtr at = Native.tolvaric_bands_at(bands, new UIntPtr((uint)i), out length);
                all[i] = new byte[(int)(ulong)length];
                if (all[i].Length > 0) Marshal.Copy(at, all[i], 0, all[i].Length);
            }
            return all;
        }

        static void Check(long result, long extended)
        {
            if (result != 0) throw new TolvaricException(result, extended);
        }

        public void Dispose()
        {
            bands.Dispose();
            bitmap.Dispose();
        }
    }
}
