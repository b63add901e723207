// PLEBIX_LINE=tcp:HOST:PORT: the address read from the setting, the connection, and the
// carrier of a line on a TCP socket.

#include "door/tcp_connect.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "door/descriptor_line.hpp"
#include "support/loopback_listener.hpp"

namespace plebix {
namespace {

TEST(TcpAddress, IsReadFromTcpHostPortAndNothingElse) {
    struct Case {
        const char* line;
        bool is_tcp;
        const char* host;
        const char* port;
    };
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
        if (!address) continue;
        EXPECT_EQ(address->host, c.host) << c.line;
        EXPECT_EQ(address->port, c.port) << c.line;
    }
}

// A line on a TCP connection the test accepted, and the test's end of it.
class TcpLine : public ::testing::Test {
protected:
    TcpLine() {
        std::string error;
        const int fd = connect_tcp({"127.0.0.1", listener.port()}, error);
        if (fd < 0) throw std::runtime_error("no connection: " + error);
        far_end = listener.accept_one();
        line = DescriptorLine::adopt(fd, -1);
    }
    ~TcpLine() override {
        if (far_end >= 0) ::close(far_end);
    }

    testing::LoopbackListener listener;
    int far_end = -1;
    std::unique_ptr<DescriptorLine> line;
};

TEST_F(TcpLine, ConnectsAndCarriesBytesBothWays) {
    ASSERT_EQ(::write(far_end, "k", 1), 1);
    while (!line->byte_waiting()) ::usleep(1000);
    EXPECT_EQ(line->receive(), 'k');
    line->send('v');
    line->flush_within(5000);
    char byte = 0;
    ASSERT_EQ(::read(far_end, &byte, 1), 1);
    EXPECT_EQ(byte, 'v');
}

bool sends_segments_at_once(int fd) {
    int on = 0;
    socklen_t size = sizeof on;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

// Nagle's algorithm would hold the prompt after a screen back for the delayed ACK: every
// line on a TCP socket turns it off, the one the door connected and one a BBS handed over.
TEST_F(TcpLine, EveryLineOnATcpSocketSendsItsBlocksAtOnce) {
    EXPECT_TRUE(sends_segments_at_once(line->input_fd()));
    ASSERT_FALSE(sends_segments_at_once(far_end));
    const DescriptorLine handed_over(far_end, far_end, -1);
    EXPECT_TRUE(sends_segments_at_once(far_end));
}

TEST_F(TcpLine, AResetFromTheFarSideDropsTheCarrier) {
    const linger abort_on_close{1, 0};
    ::setsockopt(far_end, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(far_end);
    far_end = -1;
    for (int tries = 0; tries < 1000 && line->carrier_detect(); ++tries) {
        line->byte_waiting();
        ::usleep(1000);
    }
    EXPECT_FALSE(line->carrier_detect());
    EXPECT_EQ(line->input_fd(), -1);
}

TEST(TcpConnect, APortNobodyListensOnIsNoLineAndSaysWhy) {
    std::string port;
    {
        const testing::LoopbackListener closed_again;
        port = closed_again.port();
    }
    std::string error;
    EXPECT_EQ(connect_tcp({"127.0.0.1", port}, error), -1);
    EXPECT_EQ(error, "Connection refused");
}

}  // namespace
}  // namespace plebix
