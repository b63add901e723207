// PLEBIX_LINE=tcp:HOST:PORT: the address read from the setting, the connection, and the
// carrier of a line on a TCP socket.

#include "door/tcp_line.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "door/serial_line.hpp"

namespace plebix {
namespace {

// The check runs over a table of settings, and c.line is printed with each failure so the entry at
// fault can be told from the rest.
TEST(TcpAddress, IsReadFromTcpHostPortAndNothingElse) {
    struct Case {
        const char* line;
        bool is_tcp;
        const char* host;
        const char* port;
    };
    // Brackets keep the colons of an IPv6 host apart from the one before the port, and are
    // dropped: "tcp:[::1]:4711" gives host "::1" and port "4711". With one part missing or empty,
    // as in "tcp:4711" or "tcp:host:", there is no address at all.
    const Case cases[] = {
        {"tcp:127.0.0.1:4711", true, "127.0.0.1", "4711"},
        {"tcp:bbs.example:23", true, "bbs.example", "23"},
        {"tcp:[::1]:4711", true, "::1", "4711"},
        {"/dev/ttyS0", false, "", ""},
        {"tcp:4711", false, "", ""},
        {"tcp::4711", false, "", ""},
        {"tcp:host:", false, "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<TcpAddress> address = tcp_address(c.line);
        ASSERT_EQ(address.has_value(), c.is_tcp) << c.line;
        // Entries that rightly gave no address stop here, since an empty optional has no host or
        // port to compare.
        if (!address) continue;
        EXPECT_EQ(address->host, c.host) << c.line;
        EXPECT_EQ(address->port, c.port) << c.line;
    }
}

// A loopback port that takes one connection.
class LoopbackListener {
public:
    LoopbackListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The zeroed address leaves sin_port at 0, so bind() lets the kernel choose a free port,
        // and getsockname() then writes the chosen one back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        port_ = std::to_string(ntohs(address.sin_port));
    }
    ~LoopbackListener() { ::close(fd_); }
    const std::string& port() const { return port_; }
    // Blocks until a connection is there; the descriptor returned is the test's to close.
    int accept_one() const { return ::accept(fd_, nullptr, nullptr); }

private:
    int fd_;
    std::string port_;
};

TEST(TcpLine, ConnectsAndCarriesBytesBothWays) {
    const LoopbackListener listener;
    std::string error;
    // Connecting before accept_one() works in one thread because the kernel completes the
    // connection in the listen queue.
    const int fd = connect_tcp({"127.0.0.1", listener.port()}, error);
    ASSERT_GE(fd, 0) << error;
    const int far_end = listener.accept_one();
    const std::unique_ptr<SerialLine> line = SerialLine::adopt(fd, -1);
    ASSERT_EQ(::write(far_end, "k", 1), 1);
    while (!line->byte_waiting()) ::usleep(1000);
    EXPECT_EQ(line->receive(), 'k');
    line->send('v');
    // Comes before the read() below, which blocks and would wait for good if 'v' were still held
    // back.
    line->flush();
    char byte = 0;
    ASSERT_EQ(::read(far_end, &byte, 1), 1);
    EXPECT_EQ(byte, 'v');
    ::close(far_end);
}

TEST(TcpLine, AResetFromTheFarSideDropsTheCarrier) {
    const LoopbackListener listener;
    std::string error;
    const int fd = connect_tcp({"127.0.0.1", listener.port()}, error);
    ASSERT_GE(fd, 0) << error;
    const int far_end = listener.accept_one();
    const std::unique_ptr<SerialLine> line = SerialLine::adopt(fd, -1);
    // Linger switched on with zero seconds makes close() send a reset instead of the orderly end
    // of a connection.
    const linger abort_on_close{1, 0};
    ::setsockopt(far_end, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(far_end);
    // The reset arrives in its own time, so the line is polled for about a second (1000 tries, 1
    // ms apart) before the test gives up.
    for (int tries = 0; tries < 1000 && line->carrier_detect(); ++tries) {
        line->byte_waiting();
        ::usleep(1000);
    }
    EXPECT_FALSE(line->carrier_detect());
    EXPECT_EQ(line->input_fd(), -1);
}

TEST(TcpLine, APortNobodyListensOnIsNoLineAndSaysWhy) {
    std::string port;
    {
        // The destructor closes the socket at the end of the block, which leaves a port number
        // that was free a moment ago; the string is copied out before that.
        const LoopbackListener closed_again;
        port = closed_again.port();
    }
    std::string error;
    EXPECT_EQ(connect_tcp({"127.0.0.1", port}, error), -1);
    EXPECT_EQ(error, "Connection refused");
}

}  // namespace
}  // namespace plebix
