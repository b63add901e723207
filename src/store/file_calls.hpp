#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plebix {

// The system calls through which a data file is opened and changed. The store makes them
// only through this seam, so that a test can make any one of them fail as a full or
// failing disk would; everything else runs on system_file_calls(). Each has the contract
// of the POSIX call of its name.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset) = 0;
    virtual int fdatasync(int fd) = 0;
    // Of a directory, so that a name made in it outlives a crash.
    virtual int fsync(int fd) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
};

// The calls themselves. It holds no state, so one serves every store.
FileCalls& system_file_calls();

}  // namespace plebix
