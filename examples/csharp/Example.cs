// The common road from C#: load a BMP, convert it, use the bands.
//   mono TolvaricExample.exe IMAGE.bmp [RASTER.bin [COLUMN.bin [JOB.bin]]]
// writes the raw raster bands (24 rows) and column bands (24 dots) when given,
// and a whole raster print job for a printer buffer of 4096 bytes.
//   mono TolvaricExample.exe --pictures PICTURE OUT
// prepares PICTURE from its path and from its bytes (OUT/path.bmp,
// OUT/bytes.bmp), and a gradient of its own from pixels (OUT/pixels.bmp,
// with the same pixels as a 24-bit BMP in OUT/pixels-source.bmp).
using System;
using System.IO;
using Tolvaric;

static class Example
{
    static int Main(string[] args)
    {
        if (args.Length == 3 && args[0] == "--pictures") {
            try {
                return Pictures(args[1], args[2]);
            } catch (Exception e) when (e is PictureException || e is TolvaricException || e is IOException ||
                                        e is UnauthorizedAccessException) {
                Console.Error.WriteLine("{0}: {1}", args[1], e.Message);
                return 1;
            }
        }
        if (args.Length < 1 || args.Length > 4) {
            Console.Error.WriteLine("usage: TolvaricExample IMAGE.bmp [RASTER.bin [COLUMN.bin [JOB.bin]]]");
            return 2;
        }
        try {
            using (var bitmap = Bitmap.Load(args[0])) {
                byte[][] raster = bitmap.Raster(24);  // 24 rows a band, every dark dot
                long bytesPerRow = (bitmap.Width + 7) / 8;
                Console.WriteLine("{0} x {1}, {2} bits per pixel, {3} raster bands of {4} bytes a row",
                                  bitmap.Width, bitmap.Height, bitmap.BitCount, raster.Length, bytesPerRow);
                if (args.Length > 1) Write(args[1], raster);
                if (args.Length > 2) Write(args[2], bitmap.Column(3));  // 24-dot columns
                if (args.Length > 3)
                    File.WriteAllBytes(args[3], bitmap.Frame(Native.FrameRaster, rowsPerBand: 255, maxBandBytes: 4096));
                try {
                    bitmap.Frame(Native.FrameColumn, bytesPerColumn: 2);
                    return 1;
                } catch (TolvaricException e) {
                    Console.WriteLine("a job the column preset cannot frame: {0}", e.Message);
                    if (e.Code != 106) return 1;
                }
                // Two inks print only with the graphics preset, both planes on the same paper.
                try {
                    bitmap.Frame(Native.FrameRaster, ink: 0x0000FF);
                    return 1;
                } catch (TolvaricException e) {
                    Console.WriteLine("two inks the raster preset cannot frame: {0}", e.Message);
                    if (e.Code != 106) return 1;
                }
                byte[] graphics = bitmap.Frame(Native.FrameGraphics, maxBandBytes: 4096);
                Console.WriteLine("the graphics job: {0} bytes", graphics.Length);
            }
            try {
                Bitmap.Load(args[0] + ".missing");
                return 1;
            } catch (TolvaricException e) {
                Console.WriteLine("a missing file: {0}", e.Message);
                if (e.Code != 109) return 1;
            }
            return 0;
        } catch (TolvaricException e) {
            Console.Error.WriteLine("{0}: {1}", args[0], e.Message);
            return 1;
        }
    }

    static int Pictures(string picture, string outFolder)
    {
        // The bytes of a prepared Bitmap are what the library prepared.
        File.WriteAllBytes(Path.Combine(outFolder, "path.bmp"), Saved(Picture.Prepare(picture)));
        var options = new PictureOptions { Paper = "58mm", Dither = "atkinson", Gamma = 1.4 };
        File.WriteAllBytes(Path.Combine(outFolder, "bytes.bmp"), Saved(Picture.Prepare(File.ReadAllBytes(picture), options)));
        // No 80 mm roll is known at 300 dpi: no paper, as the tool does.
        File.WriteAllBytes(Path.Combine(outFolder, "dpi300.bmp"), Saved(Picture.Prepare(picture, new PictureOptions { Dpi = 300 })));

        const int w = 50, h = 20, stride = w * 3 + 2;  // rows padded, as a caller's buffer may be
        var pixels = new byte[stride * h];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                pixels[y * stride + x * 3] = (byte)(x * 5);
                pixels[y * stride + x * 3 + 1] = (byte)(y * 12);
                pixels[y * stride + x * 3 + 2] = (byte)(255 - x * 5);
            }
        File.WriteAllBytes(Path.Combine(outFolder, "pixels.bmp"), Saved(Picture.Prepare(pixels, PixelLayout.Rgb, w, h, stride)));
        File.WriteAllBytes(Path.Combine(outFolder, "pixels-source.bmp"), Bmp24(pixels, w, h, stride));

        int failures = 0;
        using (var deep = Bitmap.Load(Path.Combine(outFolder, "pixels-source.bmp")))
            try { deep.Raster(24); ++failures; }
            catch (TolvaricException e) { if (e.Message.IndexOf("24-bit: prepare it first") < 0) ++failures; }
        try { Picture.Prepare(picture, new PictureOptions { Gamma = 0 }); ++failures; }
        catch (ArgumentOutOfRangeException e) { if (e.Message.IndexOf("gamma must be from 0.1 to 10") < 0) ++failures; }
        try { Picture.Prepare(new byte[] { 1, 2, 3 }); ++failures; }
        catch (PictureException e) { if (e.Code != 1) ++failures; }
        try { Picture.Prepare(pixels, PixelLayout.Rgba, w, h, stride); ++failures; }
        catch (ArgumentOutOfRangeException) {}
        // Straight to the job: the prepared Bitmap's framed job, byte for byte.
        byte[] straight = Picture.Job(File.ReadAllBytes(picture), Native.FrameColumn, options, maxBandBytes: 4096);
        using (Bitmap prepared = Picture.Prepare(File.ReadAllBytes(picture), options))
            if (!Same(straight, prepared.Frame(Native.FrameColumn, maxBandBytes: 4096))) ++failures;
        try { Picture.Job(File.ReadAllBytes(picture), Native.FrameRaster, options, maxBandBytes: 9); ++failures; }
        catch (PictureException e) { if (e.Code != 8 || e.Message.IndexOf("no room") < 0) ++failures; }
        Console.WriteLine("pictures prepared; {0} checks failed", failures);
        return failures == 0 ? 0 : 1;
    }

    static bool Same(byte[] a, byte[] b)
    {
        if (a.Length != b.Length) return false;
        for (int i = 0; i < a.Length; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    static byte[] Saved(Bitmap bitmap)
    {
        using (bitmap) {
            if (bitmap.Raster(24).Length == 0) throw new Exception("a prepared picture gave no bands");
            return bitmap.Prepared;
        }
    }

    // Bottom row first, rows padded to four bytes, blue green red.
    static byte[] Bmp24(byte[] pixels, int w, int h, int stride)
    {
        int row = (w * 3 + 3) / 4 * 4;
        var bmp = new byte[54 + row * h];
        bmp[0] = (byte)'B';
        bmp[1] = (byte)'M';
        Put(bmp, 2, bmp.Length);
        Put(bmp, 10, 54);
        Put(bmp, 14, 40);
        Put(bmp, 18, w);
        Put(bmp, 22, h);
        bmp[26] = 1;
        bmp[28] = 24;
        Put(bmp, 34, row * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    bmp[54 + (h - 1 - y) * row + x * 3 + c] = pixels[y * stride + x * 3 + 2 - c];
        return bmp;
    }

    static void Put(byte[] b, int at, int v)
    {
        for (int i = 0; i < 4; ++i) b[at + i] = (byte)(v >> (8 * i));
    }

    static void Write(string path, byte[][] bands)
    {
        using (var file = File.Create(path))
            foreach (byte[] band in bands) file.Write(band, 0, band.Length);
    }
}
