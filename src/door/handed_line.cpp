/*
 * Decides whether a descriptor can serve as the caller's line, first from its file type and then
 * from its state, and words the reason when it cannot. The checks only query the descriptor: they
 * read no bytes and change no flags.
 */
#include "door/handed_line.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plebix {
namespace {

const char* kind_of(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return "a regular file";
    if (S_ISDIR(status.st_mode)) return "a directory";
    if (S_ISFIFO(status.st_mode)) return "a pipe";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    if (S_ISCHR(status.st_mode)) return "a character device that is no terminal";
    if (S_ISBLK(status.st_mode)) return "a block device";
    return "no file the door knows";
}

bool listening(int fd) {
    int accepting = 0;
    socklen_t size = sizeof accepting;
    // A failed query counts as not listening, which leaves the decision to connected().
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting != 0;
}

bool connected(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

}  // namespace

std::optional<std::string> handed_line_refusal(int fd, bool telnet) {
    struct stat status {};
    // A descriptor that is not open ends here, before its type is looked at.
    if (::fstat(fd, &status) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
    const std::string wanted = telnet ? "a connected socket" : "a terminal";
    if (telnet && S_ISSOCK(status.st_mode)) {
        // Tested before connected(), since a listening socket has no peer either and would get the
        // less exact reason.
        if (listening(fd)) return "is a listening socket, not " + wanted;
        if (!connected(fd)) return "is a socket that is not connected";
    } else if (!telnet && ::isatty(fd) == 1) {
        const int flags = ::fcntl(fd, F_GETFL);
        // The access mode is a value inside the flags, not a bit of its own, so it is masked out
        // and compared whole.
        if (flags >= 0 && (flags & O_ACCMODE) != O_RDWR)
            return std::string("is a terminal not open for reading and writing");
    } else {
        // The wrong kind of descriptor: a pipe with telnet set gives "is a pipe, not a connected
        // socket".
        return std::string("is ") + kind_of(status) + ", not " + wanted;
    }
    return std::nullopt;
}

}  // namespace plebix
