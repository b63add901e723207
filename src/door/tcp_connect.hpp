#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plebix {

// PLEBIX_LINE=tcp:HOST:PORT: a port the BBS opened for this one door.

// HOST and PORT of a "tcp:HOST:PORT" line (an IPv6 host in brackets: tcp:[::1]:4711);
// none when the text is no such line.
struct TcpAddress {
    std::string host;
    std::string port;
};
std::optional<TcpAddress> tcp_address(std::string_view line);

// A connected stream socket, close-on-exec, for the caller to own; -1 when no address of
// the host takes the connection, with the reason in error.
int connect_tcp(const TcpAddress& address, std::string& error);

}  // namespace plebix
