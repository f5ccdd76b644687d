// Paths of test inputs and scratch files, as the program under test sees them.
#ifndef TOLVARIC_TESTS_TESTPATHS_H
#define TOLVARIC_TESTS_TESTPATHS_H

#include <cstdio>
#include <fstream>
#include <string>

namespace testing_support {

// The build passes POSIX paths; a Windows program under Wine reaches them on drive Z:.
inline std::string HostPath(const std::string& posixPath) {
#if defined(_WIN32)
    return "Z:" + posixPath;
#else
    return posixPath;
#endif
}

inline std::string BmpSuitePath(const std::string& name) { return HostPath(std::string(TOLVARIC_BMPSUITE_DIR) + "/" + name); }
inline std::string TestDataPath(const std::string& name) { return HostPath(std::string(TOLVARIC_TESTDATA_DIR) + "/" + name); }
inline std::string TempPath(const std::string& name) { return HostPath(std::string(TOLVARIC_TEST_TMPDIR) + "/" + name); }

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace testing_support

#endif
