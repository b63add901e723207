#include "util/private_description.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace plebix {
namespace {

// A private description opened at path: write-only, non-blocking, with the other status
// flags of fd (packet mode, append) carried over; -1 when it cannot be opened or is not
// the device fd refers to.
int reopen_nonblocking_at(const char* path, int fd) {
    const int flags = fcntl(fd, F_GETFL);
    // Only a description open for writing may be written through another: the read end
    // of a pipe reopened for writing would be a way into the door's own input.
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return -1;
    const int reopened = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened < 0) return -1;
    struct stat wanted {};
    struct stat got {};
    if (fstat(fd, &wanted) != 0 || fstat(reopened, &got) != 0 || wanted.st_dev != got.st_dev ||
        wanted.st_ino != got.st_ino || wanted.st_rdev != got.st_rdev) {
        ::close(reopened);
        return -1;
    }
    fcntl(reopened, F_SETFL, flags | O_NONBLOCK);
    return reopened;
}

}  // namespace

int reopen_nonblocking(int fd) {
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
    const int reopened = reopen_nonblocking_at(proc_path.c_str(), fd);
    if (reopened >= 0 || !isatty(fd)) return reopened;
    char name[PATH_MAX];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    return reopen_nonblocking_at(name, fd);
}

}  // namespace plebix
