// The Windows library entry. The module keeps no state, so loading and
// unloading have nothing to set up or tear down.
extern "C" int __stdcall DllMain(void* /*module*/, unsigned long /*reason*/, void* /*reserved*/) {
    return 1;
}
