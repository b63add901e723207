/*
 * Passes file calls on to the system, except those picked to fail, which set errno and return -1
 * as the real calls do. Each override first asks due(), which counts the call and looks for a
 * fault matching its kind and number. A torn pwrite also leaves its error in tear_error_ for the
 * next pwrite to report.
 */
#include "support/failing_file_calls.hpp"

#include <cerrno>

namespace plebix::testing {

std::string call_name(FileCall call) {
    switch (call) {
    case FileCall::open: return "open";
    case FileCall::pwrite: return "pwrite";
    case FileCall::fdatasync: return "fdatasync";
    case FileCall::fsync: return "fsync";
    case FileCall::ftruncate: return "ftruncate";
    }
    return "?";
}

const InjectedFault* FailingFileCalls::due(FileCall call) {
    // Counted before the search, so the first call of a kind is number 1 and failed calls use up
    // numbers too.
    const int nth = ++made_[static_cast<std::size_t>(call)];
    for (const InjectedFault& fault : faults_) {
        if (fault.call == call && fault.nth == nth) {
            ++struck_;
            return &fault;
        }
    }
    return nullptr;
}

int FailingFileCalls::open(const char* path, int flags, mode_t mode) {
    if (const InjectedFault* fault = due(FileCall::open)) {
        errno = fault->error;
        return -1;
    }
    return system_file_calls().open(path, flags, mode);
}

ssize_t FailingFileCalls::pwrite(int fd, const void* bytes, std::size_t count, off_t offset) {
    const InjectedFault* fault = due(FileCall::pwrite);
    // Comes after due(), so the pwrite that fails for a torn one is still counted. Clearing the
    // error lets a later retry through.
    if (tear_error_ != 0) {
        errno = tear_error_;
        tear_error_ = 0;
        return -1;
    }
    // With count 100, 50 bytes are written and 50 returned, and the next pwrite fails. A single
    // byte has no half, so it fails at once below.
    if (fault && fault->torn && count > 1) {
        tear_error_ = fault->error;
        return system_file_calls().pwrite(fd, bytes, count / 2, offset);
    }
    if (fault) {
        errno = fault->error;
        return -1;
    }
    return system_file_calls().pwrite(fd, bytes, count, offset);
}

int FailingFileCalls::fdatasync(int fd) {
    if (const InjectedFault* fault = due(FileCall::fdatasync)) {
        // The kernel has the bytes; only their way to the disk failed.
        errno = fault->error;
        return -1;
    }
    return system_file_calls().fdatasync(fd);
}

int FailingFileCalls::fsync(int fd) {
    std::error_code error;
    // Linux shows each open descriptor as a link to its file. With the error code passed, an
    // unreadable link gives an empty path instead of throwing.
    fsynced.push_back(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error));
    if (const InjectedFault* fault = due(FileCall::fsync)) {
        errno = fault->error;
        return -1;
    }
    return system_file_calls().fsync(fd);
}

int FailingFileCalls::ftruncate(int fd, off_t length) {
    if (const InjectedFault* fault = due(FileCall::ftruncate)) {
        errno = fault->error;
        return -1;
    }
    return system_file_calls().ftruncate(fd, length);
}

}  // namespace plebix::testing
