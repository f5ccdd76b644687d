// vector intrinsics are the compiler's, allowed in a kernels/ folder
#include <immintrin.h>
