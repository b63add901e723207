/*
 * Passes each call of the seam unchanged to the POSIX function of its name, leaving result and
 * errno to the caller.
 */
#include "store/file_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace plebix {
namespace {

class SystemFileCalls final : public FileCalls {
public:
    int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    ssize_t pwrite(int fd, const void* bytes, std::size_t count, off_t offset) override {
        return ::pwrite(fd, bytes, count, offset);
    }
    int fdatasync(int fd) override { return ::fdatasync(fd); }
    int fsync(int fd) override { return ::fsync(fd); }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
};

}  // namespace

FileCalls& system_file_calls() {
    // Built on the first call and kept until the program ends, so the reference may be held.
    static SystemFileCalls calls;
    return calls;
}

}  // namespace plebix
