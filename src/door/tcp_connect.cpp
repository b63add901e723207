/*
 * Turns a tcp: line name into host and port, then connects to it within a time limit that a
 * termination signal can cut short. tcp_address only parses and touches no network. connect_tcp
 * resolves the host and tries its addresses in turn, leaving the wait for each pending connection
 * to finish_connect. Results travel as errno values, with ETIMEDOUT and EINTR also standing for
 * the deadline and the wake-up, and become readable text at the end.
 */
#include "door/tcp_connect.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace plebix {

std::optional<TcpAddress> tcp_address(std::string_view line) {
    constexpr std::string_view kPrefix = "tcp:";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = line.substr(kPrefix.size());
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:4711"
    // splits at index 5 into "[::1]" and "4711", and the brackets then come off.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string_view port = rest.substr(colon + 1);
    // Digits only: getaddrinfo would take 99999 modulo 65536, and a service name means
    // nothing to a package that fills in a number.
    unsigned number = 0;
    const auto [end, parse_error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first non-digit, so the end check rejects "80x"; 99999 parses but
    // fails the range, and a number too big for unsigned sets parse_error.
    if (parse_error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
        return std::nullopt;
    }
    return TcpAddress{std::string(host), std::string(port)};
}

namespace {

// Waits for the non-blocking connect on fd to finish; 0 when it did, else the errno (or
// ETIMEDOUT, EINTR for the wake-up).
int finish_connect(int fd, int wake_fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out anew each round, so interrupted polls do not extend the wait. The cast drops
        // fractions, so less than 1 ms left counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ETIMEDOUT;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
        const int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        // After EINTR both revents are still 0, so the loop polls again; if the signal was a
        // termination one, its byte in the wake-up pipe ends that next poll.
        if (ready < 0 && errno != EINTR) return errno;
        // Looked at before the socket, so a termination request wins even when the connection is
        // ready in the same round.
        if (wake_fd >= 0 && (fds[1].revents & POLLIN) != 0) return EINTR;
        if (ready > 0 && fds[0].revents != 0) {
            // A refused connection wakes the poll too, so readiness alone proves nothing; SO_ERROR
            // holds the outcome, 0 for success.
            int result = 0;
            socklen_t size = sizeof result;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) return errno;
            return result;
        }
    }
}

}  // namespace

int connect_tcp(const TcpAddress& address, int wake_fd, std::string& error) {
    // One deadline covers the name lookup and all addresses together: if the first address uses up
    // 7 s, the next ones share the remaining 3 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); status != 0) {
        error = gai_strerror(status);
        return -1;
    }
    int connected = -1;
    // Overwritten by each failure, so after a failed call it tells of the last address tried; it
    // means nothing when a descriptor is returned.
    error = "no address";
    for (const addrinfo* each = found; each != nullptr && connected < 0; each = each->ai_next) {
        const int fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, each->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        // Non-blocking, so that a listener that never accepts cannot hold the door past
        // the timeout or a termination signal.
        int result = ::connect(fd, each->ai_addr, each->ai_addrlen) == 0 ? 0 : errno;
        if (result == EINPROGRESS) result = finish_connect(fd, wake_fd, deadline);
        if (result == 0) {
            connected = fd;
        } else {
            error = result == ETIMEDOUT ? "no answer within " + std::to_string(kConnectTimeoutMs / 1000) + " s"
                    : result == EINTR   ? std::string("stopped by a termination signal")
                                        : std::string(std::strerror(result));
            ::close(fd);
            // Other failures move on to the next address, but a termination request must end the
            // whole attempt.
            if (result == EINTR) break;
        }
    }
    freeaddrinfo(found);
    return connected;
}

}  // namespace plebix
