#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plebix {

// PLEBIX_LINE=tcp:HOST:PORT: a port the BBS opened for this one door.

// HOST and PORT of a "tcp:HOST:PORT" line (an IPv6 host in brackets: tcp:[::1]:4711);
// none when the text is no such line, or PORT is not a number from 1 to 65535.
struct TcpAddress {
    std::string host;
    std::string port;
};
std::optional<TcpAddress> tcp_address(std::string_view line);

// How long a connection may take before the door gives up on it.
inline constexpr int kConnectTimeoutMs = 10'000;

// A connected stream socket, close-on-exec and non-blocking, for the caller to own; -1
// when no address of the host takes the connection within kConnectTimeoutMs, or wake_fd
// (a termination signal's) becomes readable first, with the reason in error.
int connect_tcp(const TcpAddress& address, int wake_fd, std::string& error);

}  // namespace plebix
