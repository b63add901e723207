/*
 * Keeps the test's side of a connection without waiting on it: reading drains what has arrived
 * into both the raw log and the screen, and writing hands over what fits. The polling session
 * decides when to call either. SocketLine makes its descriptor pair first, gives one end to the
 * base class and keeps the other.
 */
#include "e2e/far_end.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace plebix {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("far end: " + what + ": " + std::strerror(errno));
}

}  // namespace

FarEnd::FarEnd(int fd, ScreenReader screen) : fd_(fd), screen_(std::move(screen)) {
    if (fcntl(fd_, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
    if (fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) fail("fcntl");
}

FarEnd::~FarEnd() { hang_up(); }

void FarEnd::read_available() {
    // Covers a hung-up end as well as ended output, so late calls do nothing.
    if (poll_fd() < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(got));
            raw_ += bytes;
            screen_.feed(bytes);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN: all read for now. End of file, or EIO from a pty whose terminal side
            // is closed everywhere: nothing more will come.
            if (got == 0 || errno != EAGAIN) output_ended_ = true;
            return;
        }
    }
}

std::size_t FarEnd::write_some(std::string_view bytes) {
    if (hung_up()) throw std::runtime_error("far end: write after hanging up");
    for (;;) {
        const ssize_t written = write(fd_, bytes.data(), bytes.size());
        if (written >= 0) return static_cast<std::size_t>(written);
        // A full buffer is reported as 0 bytes written, so the caller keeps the rest and tries
        // again later.
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) fail("write");
    }
}

void FarEnd::hang_up() {
    if (fd_ >= 0) close(fd_);
    // Marks the end as closed, so the destructor's call after an explicit hang-up does not close a
    // reused descriptor number.
    fd_ = -1;
}

SocketLine::Pair SocketLine::open_pair() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) fail("socketpair");
    return {ends[0], ends[1]};
}

SocketLine::SocketLine(ScreenEncoding encoding, int columns, int rows)
    : SocketLine(open_pair(), ScreenReader(columns, rows, encoding)) {}

SocketLine::SocketLine(Pair pair, ScreenReader screen)
    : FarEnd(pair.test_end, std::move(screen)), program_end_(pair.program_end) {}

SocketLine::~SocketLine() { close(program_end_); }

}  // namespace plebix
