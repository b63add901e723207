#include "door/tcp_connect.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plebix {

std::optional<TcpAddress> tcp_address(std::string_view line) {
    constexpr std::string_view kPrefix = "tcp:";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = line.substr(kPrefix.size());
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return TcpAddress{std::string(host), std::string(rest.substr(colon + 1))};
}

int connect_tcp(const TcpAddress& address, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); status != 0) {
        error = gai_strerror(status);
        return -1;
    }
    int connected = -1;
    error = "no address";
    for (const addrinfo* each = found; each != nullptr && connected < 0; each = each->ai_next) {
        const int fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC, each->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        if (::connect(fd, each->ai_addr, each->ai_addrlen) == 0) {
            connected = fd;
        } else {
            error = std::strerror(errno);
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    return connected;
}

}  // namespace plebix
