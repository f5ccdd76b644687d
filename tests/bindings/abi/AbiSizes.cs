// The sizes that one set of the C# declarations (Llp64: Windows, long as
// int; Lp64: 64-bit Linux, long as IntPtr) gives each C entry's result and
// arguments, and the options struct's layout, for a process of the pointer
// width given (4 or 8); printed as the C++ side prints them from the
// header, so the two can be compared.
//   mono AbiSizes.exe 4|8 Llp64|Lp64
using System;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;

static class AbiSizes
{
    static int pointer;

    static int Size(Type t)
    {
        if (t == typeof(void)) return 0;
        if (t.IsByRef || t.IsArray || t == typeof(IntPtr) || t == typeof(UIntPtr) || t == typeof(string) ||
            typeof(SafeHandle).IsAssignableFrom(t))
            return pointer;
        if (t == typeof(int) || t == typeof(uint)) return 4;
        if (t == typeof(long) || t == typeof(ulong) || t == typeof(double)) return 8;
        if (t == typeof(short) || t == typeof(ushort)) return 2;
        if (t == typeof(byte) || t == typeof(sbyte)) return 1;
        throw new Exception("no C size for " + t);
    }

    static void Layout(Type t, string name)
    {
        int at = 0, align = 1;
        string fields = "";
        foreach (FieldInfo f in t.GetFields(BindingFlags.Public | BindingFlags.Instance).OrderBy(f => f.MetadataToken)) {
            int size = Size(f.FieldType);
            at = (at + size - 1) / size * size;
            fields += " " + at + ":" + size;
            at += size;
            align = Math.Max(align, size);
        }
        Console.WriteLine("struct " + name + " " + (at + align - 1) / align * align + fields);
    }

    static int Main(string[] args)
    {
        pointer = int.Parse(args[0]);
        foreach (Type library in new[] { typeof(Tolvaric.Native), typeof(Tolvaric.NativeImage) }) {
            Type model = library.GetNestedType(args[1], BindingFlags.NonPublic);
            var declared = model.GetMethods(BindingFlags.Public | BindingFlags.Static)
                               .Concat(library.GetMethods(BindingFlags.Public | BindingFlags.Static))
                               .Where(m => m.GetCustomAttributes(typeof(DllImportAttribute), false).Length > 0)
                               .OrderBy(m => m.Name);
            foreach (MethodInfo m in declared) {
                string line = m.Name + " " + Size(m.ReturnType);
                foreach (ParameterInfo p in m.GetParameters()) line += " " + Size(p.ParameterType);
                Console.WriteLine(line);
            }
        }
        Layout(typeof(Tolvaric.Native).GetNestedType(args[1], BindingFlags.NonPublic).GetNestedType("FrameOptions"),
               "tolvaric_frame_options");
        Layout(typeof(Tolvaric.NativeImage).GetNestedType(args[1], BindingFlags.NonPublic).GetNestedType("Options"),
               "tolvaric_image_options");
        return 0;
    }
}
