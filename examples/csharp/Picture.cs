// Any picture made ready to print, through the picture library's C
// interface (tolvaric_image.h): a file, its bytes, or pixels already decoded.
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Tolvaric
{
    public static class NativeImage
    {
        const string Library = "tolvaric_image";  // libtolvaric_image.so, tolvaric_image.dll
        const CallingConvention Cdecl = CallingConvention.Cdecl;

        // C's long and unsigned long as Native takes them: 32-bit on Windows,
        // pointer-wide on 64-bit Linux, chosen at run time.
        internal static class Llp64
        {
            [StructLayout(LayoutKind.Sequential)]
            public struct Options
            {
                public uint background;
                public int rotate;
                public int width, paperWidth;
                public int align;
                public double brightness, contrast, gamma;
                public int dither, threshold, serpentine, twoColour;
                public uint ink, pixelCap;
                public int dpi;
            }

            [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_image_options_init(ref Options options);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_image_prepare_memory(ImageHandle image, byte[] data, UIntPtr length, ref Options options);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_image_prepare_pixels(ImageHandle image, byte[] pixels, UIntPtr length, int channels,
                                                                    uint width, uint height, UIntPtr stride, ref Options options);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern int tolvaric_image_paper_width(int millimetres, int dpi);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern int tolvaric_image_job_memory(ImageHandle image, byte[] data, UIntPtr length, ref Options options,
                                                               ref Native.Llp64.FrameOptions frame, out int reason);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_image_error_text(int error);
        }

        internal static class Lp64
        {
            [StructLayout(LayoutKind.Sequential)]
            public struct Options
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

            [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_image_options_init(ref Options options);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern IntPtr tolvaric_image_prepare_memory(ImageHandle image, byte[] data, UIntPtr length, ref Options options);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern IntPtr tolvaric_image_prepare_pixels(ImageHandle image, byte[] pixels, UIntPtr length, int channels,
                                                                    UIntPtr width, UIntPtr height, UIntPtr stride, ref Options options);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_image_paper_width(IntPtr millimetres, IntPtr dpi);
            [DllImport(Library, CallingConvention = Cdecl)]
            public static extern IntPtr tolvaric_image_job_memory(ImageHandle image, byte[] data, UIntPtr length, ref Options options,
                                                                  ref Native.Lp64.FrameOptions frame, out IntPtr reason);
            [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_image_error_text(IntPtr error);
        }

        [DllImport(Library, CallingConvention = Cdecl)] public static extern ImageHandle tolvaric_image_new();
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_image_free(IntPtr image);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern UIntPtr tolvaric_image_bmp(ImageHandle image, byte[] buffer, UIntPtr capacity);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern IntPtr tolvaric_image_detail(ImageHandle image);
        [DllImport(Library, CallingConvention = Cdecl)]
        public static extern UIntPtr tolvaric_image_job(ImageHandle image, byte[] buffer, UIntPtr capacity);
        [DllImport(Library, CallingConvention = Cdecl)] public static extern void tolvaric_image_set_threads(ImageHandle image, int threads);

        // The job straight from a picture's bytes; `reason` the framing's code.
        public static long tolvaric_image_job_memory(ImageHandle image, byte[] data, UIntPtr length, ref Options options,
                                                     ref Native.FrameOptions frame, out long reason)
        {
            if (Native.LongIs32Bits) {
                var n = To32(options);
                var f = Native.To32(frame);
                int why;
                long code = Llp64.tolvaric_image_job_memory(image, data, length, ref n, ref f, out why);
                reason = why;
                return code;
            } else {
                var n = To64(options);
                var f = Native.To64(frame);
                IntPtr why;
                long code = (long)Lp64.tolvaric_image_job_memory(image, data, length, ref n, ref f, out why);
                reason = (long)why;
                return code;
            }
        }

        // tolvaric_image_options with its longs as C# long and ulong; copied
        // into the declaration of this process's data model for each call.
        public struct Options
        {
            public ulong background;
            public int rotate;
            public long width, paperWidth;
            public int align;
            public double brightness, contrast, gamma;
            public int dither, threshold, serpentine, twoColour;
            public ulong ink, pixelCap;
            public long dpi;
        }

        static uint U32(ulong value) { return checked((uint)value); }
        static UIntPtr U64(ulong value) { return new UIntPtr(value); }

        static Llp64.Options To32(Options o)
        {
            var n = new Llp64.Options();
            n.background = U32(o.background);
            n.rotate = o.rotate;
            n.width = Native.L32(o.width);
            n.paperWidth = Native.L32(o.paperWidth);
            n.align = o.align;
            n.brightness = o.brightness;
            n.contrast = o.contrast;
            n.gamma = o.gamma;
            n.dither = o.dither;
            n.threshold = o.threshold;
            n.serpentine = o.serpentine;
            n.twoColour = o.twoColour;
            n.ink = U32(o.ink);
            n.pixelCap = U32(o.pixelCap);
            n.dpi = Native.L32(o.dpi);
            return n;
        }

        static Lp64.Options To64(Options o)
        {
            var n = new Lp64.Options();
            n.background = U64(o.background);
            n.rotate = o.rotate;
            n.width = Native.L64(o.width);
            n.paperWidth = Native.L64(o.paperWidth);
            n.align = o.align;
            n.brightness = o.brightness;
            n.contrast = o.contrast;
            n.gamma = o.gamma;
            n.dither = o.dither;
            n.threshold = o.threshold;
            n.serpentine = o.serpentine;
            n.twoColour = o.twoColour;
            n.ink = U64(o.ink);
            n.pixelCap = U64(o.pixelCap);
            n.dpi = Native.L64(o.dpi);
            return n;
        }

        static Options From32(Llp64.Options n)
        {
            var o = new Options();
            o.background = n.background;
            o.rotate = n.rotate;
            o.width = n.width;
            o.paperWidth = n.paperWidth;
            o.align = n.align;
            o.brightness = n.brightness;
            o.contrast = n.contrast;
            o.gamma = n.gamma;
            o.dither = n.dither;
            o.threshold = n.threshold;
            o.serpentine = n.serpentine;
            o.twoColour = n.twoColour;
            o.ink = n.ink;
            o.pixelCap = n.pixelCap;
            o.dpi = n.dpi;
            return o;
        }

        static Options From64(Lp64.Options n)
        {
            var o = new Options();
            o.background = (ulong)n.background;
            o.rotate = n.rotate;
            o.width = (long)n.width;
            o.paperWidth = (long)n.paperWidth;
            o.align = n.align;
            o.brightness = n.brightness;
            o.contrast = n.contrast;
            o.gamma = n.gamma;
            o.dither = n.dither;
            o.threshold = n.threshold;
            o.serpentine = n.serpentine;
            o.twoColour = n.twoColour;
            o.ink = (ulong)n.ink;
            o.pixelCap = (ulong)n.pixelCap;
            o.dpi = (long)n.dpi;
            return o;
        }

        public static void tolvaric_image_options_init(ref Options options)
        {
            if (Native.LongIs32Bits) {
                var n = new Llp64.Options();
                Llp64.tolvaric_image_options_init(ref n);
                options = From32(n);
            } else {
                var n = new Lp64.Options();
                Lp64.tolvaric_image_options_init(ref n);
                options = From64(n);
            }
        }

        public static long tolvaric_image_prepare_memory(ImageHandle image, byte[] data, UIntPtr length, ref Options options)
        {
            if (Native.LongIs32Bits) {
                var n = To32(options);
                return Llp64.tolvaric_image_prepare_memory(image, data, length, ref n);
            } else {
                var n = To64(options);
                return (long)Lp64.tolvaric_image_prepare_memory(image, data, length, ref n);
            }
        }

        public static long tolvaric_image_prepare_pixels(ImageHandle image, byte[] pixels, UIntPtr length, int channels,
                                                         ulong width, ulong height, UIntPtr stride, ref Options options)
        {
            if (Native.LongIs32Bits) {
                var n = To32(options);
                return Llp64.tolvaric_image_prepare_pixels(image, pixels, length, channels, U32(width), U32(height), stride,
                                                           ref n);
            } else {
                var n = To64(options);
                return (long)Lp64.tolvaric_image_prepare_pixels(image, pixels, length, channels, U64(width), U64(height),
                                                                stride, ref n);
            }
        }

        public static long tolvaric_image_paper_width(long millimetres, long dpi)
        {
            return Native.LongIs32Bits
                ? Llp64.tolvaric_image_paper_width(Native.L32(millimetres), Native.L32(dpi))
                : (long)Lp64.tolvaric_image_paper_width(Native.L64(millimetres), Native.L64(dpi));
        }

        public static IntPtr tolvaric_image_error_text(long error)
        {
            return Native.LongIs32Bits ? Llp64.tolvaric_image_error_text(Native.L32(error))
                                       : Lp64.tolvaric_image_error_text(Native.L64(error));
        }
    }

    // A picture the library cannot prepare: Code is the picture library's,
    // Detail what it says beside it ("gamma: from 0.1 to 10").
    public class PictureException : Exception
    {
        public readonly long Code;
        public readonly string Detail;

        public PictureException(long code, string detail, string what)
            : base((what != null ? what + ": " : "") + Marshal.PtrToStringAnsi(NativeImage.tolvaric_image_error_text(code))
                   + (detail.Length > 0 ? "; " + detail : ""))
        {
            Code = code;
            Detail = detail;
        }
    }

    // The options by the tool's names. Paper: "58mm", "80mm" (the default
    // unless Width is set; none at a Dpi other than 180 or 203), "112mm", "Ndots" or "none". Dither: "auto",
    // "threshold[:LEVEL]", "otsu", "bayer4", "bayer8", "floyd-steinberg",
    // "atkinson". Colours 0xRRGGBB.
    public sealed class PictureOptions
    {
        public string Paper;
        public long Width;
        public long Dpi = 203;
        public string Dither = "auto";
        public long? TwoColour;
        public long Background = 0xFFFFFF;
        public int Rotate;
        public string Align = "centre";
        public double Brightness, Contrast = 1, Gamma = 1;
        public bool Serpentine;
        public long PixelCap = 100000000;
    }

    public enum PixelLayout { Grey = 1, Rgb = 3, Rgba = 4 }

    public static class Picture
    {
        static readonly string[] Dithers = { "threshold", "otsu", "bayer4", "bayer8", "floyd-steinberg", "atkinson", "auto" };

        // A picture file (PNG, JPEG, GIF or BMP), read whole here so that any name the system has opens.
        public static Bitmap Prepare(string path, PictureOptions options = null)
        {
            if (path == null) throw new ArgumentNullException("path");
            if (path.IndexOf('\0') >= 0) throw new ArgumentException("a path holds no NUL", "path");
            return Run(options, path, (image, o) => {
                byte[] data = File.ReadAllBytes(path);
                return NativeImage.tolvaric_image_prepare_memory(image, data, new UIntPtr((uint)data.Length), ref o);
            });
        }

        // The bytes of a picture file.
        public static Bitmap Prepare(byte[] data, PictureOptions options = null)
        {
            if (data == null) throw new ArgumentNullException("data");
            return Run(options, null, (image, o) =>
                NativeImage.tolvaric_image_prepare_memory(image, data, new UIntPtr((uint)data.Length), ref o));
        }

        // Decoded pixels, 8 bits a channel, rows top first and `stride` bytes apart.
        public static Bitmap Prepare(byte[] pixels, PixelLayout layout, int width, int height, int stride,
                                     PictureOptions options = null)
        {
            if (pixels == null) throw new ArgumentNullException("pixels");
            if (width < 1 || height < 1) throw new ArgumentOutOfRangeException("width", "width and height must be at least 1");
            if (stride < width * (int)layout) throw new ArgumentOutOfRangeException("stride", "stride must hold a row");
            return Run(options, null, (image, o) =>
                NativeImage.tolvaric_image_prepare_pixels(image, pixels, new UIntPtr((uint)pixels.Length), (int)layout,
                                                          (ulong)width, (ulong)height, new UIntPtr((uint)stride), ref o));
        }

        // A whole print job straight from the bytes of a picture file, in one
        // pass: the bytes of Prepare(data, options).Frame(preset, ...). With
        // TwoColour and no colour both planes go in the job, which only the
        // graphics preset prints. Threads: a picture of more than 4 million
        // pixels may take a second thread.
        public static byte[] Job(byte[] data, int preset, PictureOptions options = null, long rowsPerBand = 24,
                                 long bytesPerColumn = 3, long maxBandBytes = 0, bool threads = false)
        {
            if (data == null) throw new ArgumentNullException("data");
            NativeImage.Options o = Convert(options ?? new PictureOptions());
            var f = new Native.FrameOptions();
            Native.tolvaric_frame_defaults(ref f);
            f.preset = preset;
            f.rowsPerBand = rowsPerBand;
            f.bytesPerColumn = bytesPerColumn;
            f.maxBandBytes = maxBandBytes;
            using (ImageHandle image = Handles.Created(NativeImage.tolvaric_image_new(), "a picture")) {
                NativeImage.tolvaric_image_set_threads(image, threads ? 1 : 0);
                long reason;
                long code = NativeImage.tolvaric_image_job_memory(image, data, new UIntPtr((uint)data.Length), ref o, ref f,
                                                                  out reason);
                string detail = Marshal.PtrToStringAnsi(NativeImage.tolvaric_image_detail(image));
                if (reason != 0) detail = Marshal.PtrToStringAnsi(Native.tolvaric_frame_reason_text(reason));
                if (code != 0) throw new PictureException(code, detail, null);
                var job = new byte[(int)(ulong)NativeImage.tolvaric_image_job(image, null, UIntPtr.Zero)];
                NativeImage.tolvaric_image_job(image, job, new UIntPtr((uint)job.Length));
                return job;
            }
        }

        delegate long Step(ImageHandle image, NativeImage.Options options);

        static Bitmap Run(PictureOptions options, string what, Step step)
        {
            NativeImage.Options o = Convert(options ?? new PictureOptions());
            using (ImageHandle image = Handles.Created(NativeImage.tolvaric_image_new(), "a picture")) {
                long code = step(image, o);
                string detail = Marshal.PtrToStringAnsi(NativeImage.tolvaric_image_detail(image));
                int colon = detail.IndexOf(':');
                if (code == 6 && colon > 0) {
                    string option = detail.Substring(0, colon);
                    throw new ArgumentOutOfRangeException(option, option + " must be" + detail.Substring(colon + 1));
                }
                if (code != 0) throw new PictureException(code, detail, what);
                UIntPtr size = NativeImage.tolvaric_image_bmp(image, null, UIntPtr.Zero);
                var bmp = new byte[(int)(ulong)size];
                NativeImage.tolvaric_image_bmp(image, bmp, size);
                Bitmap bitmap = Bitmap.FromBytes(bmp);
                bitmap.Prepared = bmp;
                return bitmap;
            }
        }

        static NativeImage.Options Convert(PictureOptions p)
        {
            var o = new NativeImage.Options();
            NativeImage.tolvaric_image_options_init(ref o);
            o.dpi = Long(p.Dpi, "Dpi");
            o.rotate = p.Rotate;
            o.width = Long(p.Width, "Width");
            // As the tool: 80 mm unless Paper or Width says otherwise, and none at a dpi where that roll is not known.
            string paper = p.Paper ?? "none";
            if (p.Paper == null && p.Width == 0) {
                o.paperWidth = NativeImage.tolvaric_image_paper_width(80, o.dpi);
            } else if (paper == "58mm" || paper == "80mm" || paper == "112mm") {
                o.paperWidth = NativeImage.tolvaric_image_paper_width(long.Parse(paper.Substring(0, paper.Length - 2)), o.dpi);
                if (o.paperWidth == 0) throw new ArgumentException("Paper " + paper + " needs Dpi 180 or 203", "Paper");
            } else if (paper.EndsWith("dots") && paper.Length > 4 && IsDigits(paper.Substring(0, paper.Length - 4))) {
                o.paperWidth = Long(long.Parse(paper.Substring(0, paper.Length - 4)), "Paper");
            } else if (IsDigits(paper)) {
                throw new ArgumentException("Paper " + paper + " has no unit: " + paper + "mm or " + paper + "dots?", "Paper");
            } else if (paper != "none") {
                throw new ArgumentException("Paper must be 58mm, 80mm, 112mm, Ndots or none, not " + paper, "Paper");
            }
            string dither = p.Dither ?? "auto";
            if (dither.StartsWith("threshold:")) {
                o.threshold = int.Parse(dither.Substring(10));
                dither = "threshold";
            }
            o.dither = Array.IndexOf(Dithers, dither);
            if (o.dither < 0) throw new ArgumentException("Dither must be one of " + string.Join(", ", Dithers), "Dither");
            o.align = p.Align == "left" ? 0 : p.Align == "centre" || p.Align == "center" ? 1 : p.Align == "right" ? 2 : -1;
            if (o.align < 0) throw new ArgumentException("Align must be left, centre or right", "Align");
            o.background = Colour(p.Background, "Background");
            if (p.TwoColour.HasValue) {
                o.twoColour = 1;
                o.ink = Colour(p.TwoColour.Value, "TwoColour");
            }
            o.brightness = p.Brightness;
            o.contrast = p.Contrast;
            o.gamma = p.Gamma;
            o.serpentine = p.Serpentine ? 1 : 0;
            if (p.PixelCap < 1 || (Native.LongIs32Bits && p.PixelCap > uint.MaxValue))
                throw new ArgumentOutOfRangeException("PixelCap", "PixelCap must be from 1 to " + (Native.LongIs32Bits ? uint.MaxValue : long.MaxValue));
            o.pixelCap = (ulong)p.PixelCap;
            return o;
        }

        static bool IsDigits(string s)
        {
            if (s.Length == 0) return false;
            foreach (char c in s) if (c < '0' || c > '9') return false;
            return true;
        }

        // A C long is 32-bit on Windows and in 32-bit processes: checked, never cut.
        static long Long(long value, string name)
        {
            if (Native.LongIs32Bits && (value < int.MinValue || value > int.MaxValue))
                throw new ArgumentOutOfRangeException(name, name + " must fit 32 bits");
            return value;
        }

        static ulong Colour(long value, string name)
        {
            if (value < 0 || value > 0xFFFFFF) throw new ArgumentOutOfRangeException(name, name + " must be 0xRRGGBB");
            return (ulong)value;
        }
    }
}
