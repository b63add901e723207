#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "store/file_calls.hpp"

namespace plebix::testing {

enum class FileCall { open, pwrite, fdatasync, fsync, ftruncate };
// The calls of a change to the records.
inline constexpr std::array kEveryFileCall{FileCall::open, FileCall::pwrite, FileCall::fdatasync};
std::string call_name(FileCall call);

// One call made to fail: the nth of its kind (from 1) fails with error. A torn pwrite
// first writes half its bytes and returns that short count; the pwrite that goes on with
// the rest is the one that fails.
struct InjectedFault {
    FileCall call = FileCall::pwrite;
    int nth = 1;
    int error = 0;
    bool torn = false;
};

// The system's file calls, save the faults given: a disk that fills or fails at a chosen
// step of a change, as SQLite's syscall table and LevelDB's fault-injecting Env make one.
class FailingFileCalls final : public FileCalls {
public:
    explicit FailingFileCalls(std::vector<InjectedFault> faults = {}) : faults_(std::move(faults)) {}

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset) override;
    int fdatasync(int fd) override;
    // The path of each descriptor synced is kept, whether the sync fails or not.
    int fsync(int fd) override;
    int ftruncate(int fd, off_t length) override;

    // What fsync synced, in order: the paths of the descriptors.
    std::vector<std::filesystem::path> fsynced;

    // How many calls of the kind were made, failed ones included.
    int made(FileCall call) const { return made_[static_cast<std::size_t>(call)]; }
    // How many of the faults have struck so far.
    int struck() const { return struck_; }

private:
    // Counts the call; the fault for it, if one is due.
    const InjectedFault* due(FileCall call);

    std::vector<InjectedFault> faults_;
    std::array<int, 5> made_{};
    int struck_ = 0;
    int tear_error_ = 0;  // non-zero: a torn pwrite's rest fails with it
};

}  // namespace plebix::testing
