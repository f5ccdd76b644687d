// The main of a test program that runs on one kernel path:
// --kernels=scalar|sse2|ssse3|avx2|avx512 chooses it. A path this processor lacks
// skips the run with exit status 77.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/Cpu.h"

using tolvaric::platform::VectorLevel;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (std::strncmp(name, "--kernels=", 10) != 0) continue;
        name += 10;
        int level = 0;
        while (level < tolvaric::platform::kVectorLevels &&
               std::strcmp(name, tolvaric::platform::VectorLevelName(static_cast<VectorLevel>(level))) != 0)
            ++level;
        if (level == tolvaric::platform::kVectorLevels) {
            std::fprintf(stderr, "unknown kernel path %s\n", name);
            return 2;
        }
        if (!tolvaric::platform::UseVectorLevel(static_cast<VectorLevel>(level))) {
            std::printf("this processor has no %s path: skipped\n", name);
            return 77;
        }
    }
    std::printf("kernel path: %s\n", tolvaric::platform::VectorLevelName(tolvaric::platform::UsedVectorLevel()));
    return RUN_ALL_TESTS();
}
