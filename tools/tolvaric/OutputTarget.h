// The platform's part of putting one of the tool's outputs where its path
// points, in two steps: Stage does everything that can fail without
// touching the target, Commit puts the output in place.
#ifndef TOLVARIC_TOOL_OUTPUTTARGET_H
#define TOLVARIC_TOOL_OUTPUTTARGET_H

#include <memory>
#include <string>

namespace tool {

class OutputTarget {
public:
    // How the output reaches its target, chosen by Stage.
    enum class Way {
        kStream,   // a device, a FIFO, an own standard stream (or a link to one): written as it
                   // is, never replaced; the writing happens at Commit
        kInPlace,  // a regular file in a folder that cannot be written: rewritten at Commit
        kReplace,  // a regular file, or none yet: a finished temporary beside it is
                   // renamed over it at Commit, keeping the old file's mode, owner and group
    };

    OutputTarget();
    ~OutputTarget();  // removes the temporary and closes what Commit did not use
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Makes `bytes` (which must outlive this object) ready to go to `path`:
    // for kReplace the temporary is written whole, for the others the target
    // is opened. False with `error` set when it cannot be done; the
    // destructor then removes what was made.
    bool Stage(const std::string& path, const std::string& bytes, std::string& error);
    Way GetWay() const;
    // False with `error` set when not every byte reached the target.
    bool Commit(std::string& error);

    struct State;  // each platform's own

private:
    std::unique_ptr<State> state_;
};

// A short hidden name for a temporary beside an output: it stays within
// any name limit whatever the output is called.
std::string TemporaryName();

}  // namespace tool

#endif
