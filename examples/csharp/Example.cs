// The common road from C#: load a BMP, convert it, use the bands.
//   mono TolvaricExample.exe IMAGE.bmp [RASTER.bin [COLUMN.bin [JOB.bin]]]
// writes the raw raster bands (24 rows) and column bands (24 dots) when given,
// and a whole raster print job for a printer buffer of 4096 bytes.
using System;
using System.IO;
using Tolvaric;

static class Example
{
    static int Main(string[] args)
    {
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
                if (args.Length > 3) {
                    byte[] job = bitmap.Frame(Native.FrameRaster, rowsPerBand: 255, maxBandBytes: 4096);
                    File.WriteAllBytes(args[3], job);
                    // Straight from the file, prepared first: its black and white dots stay as they are.
                    byte[] straight = Picture.Job(File.ReadAllBytes(args[0]), Native.FrameRaster, rowsPerBand: 255,
                                                  maxBandBytes: 4096);
                    if (!Same(job, straight)) return 1;
                }
                try {
                    bitmap.Frame(Native.FrameColumn, bytesPerColumn: 2);
                    return 1;
                } catch (TolvaricException e) {
                    Console.WriteLine("a job the column preset cannot frame: {0}", e.Message);
                    if (e.Code != 106) return 1;
                }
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

    static bool Same(byte[] a, byte[] b)
    {
        if (a.Length != b.Length) return false;
        for (int i = 0; i < a.Length; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    static void Write(string path, byte[][] bands)
    {
        using (var file = File.Create(path))
            foreach (byte[] band in bands) file.Write(band, 0, band.Length);
    }
}
