// PLEBIX_LINE=tcp:HOST:PORT: the address read from the setting, the connection, and the
// carrier of a line on a TCP socket.

#include "door/tcp_connect.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door/descriptor_line.hpp"
#include "support/loopback_listener.hpp"
#include "util/unique_fd.hpp"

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
        {"tcp:host:65535", true, "host", "65535"},
        {"tcp:host:65536", false, "", ""},
        {"tcp:host:99999", false, "", ""},
        {"tcp:host:0", false, "", ""},
        {"tcp:host:telnet", false, "", ""},
        {"tcp:host:23x", false, "", ""},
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
        const int fd = connect_tcp({"127.0.0.1", listener.port()}, -1, error);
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
    EXPECT_EQ(connect_tcp({"127.0.0.1", port}, -1, error), -1);
    EXPECT_EQ(error, "Connection refused");
}

// A listener whose queue is full answers no new connection: the connect waits, and a
// termination signal (its wake-up) ends the wait at once rather than after minutes.
TEST(TcpConnect, AListenerThatNeverAcceptsIsLeftAtATerminationSignal) {
    const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 0), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::deque<UniqueFd> filling;  // a deque: UniqueFd does not move
    for (int i = 0; i < 4; ++i) {
        filling.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(filling.back().get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    int wake[2];
    ASSERT_EQ(::pipe2(wake, O_CLOEXEC), 0);
    std::thread signal([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::write(wake[1], "x", 1), 1);
    });
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const int fd = connect_tcp({"127.0.0.1", std::to_string(ntohs(address.sin_port))}, wake[0], error);
    const auto waited = std::chrono::steady_clock::now() - start;
    signal.join();
    ::close(wake[0]);
    ::close(wake[1]);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, "stopped by a termination signal");
    EXPECT_LT(waited, std::chrono::seconds(kConnectTimeoutMs / 1000)) << "it waited for the timeout instead";
}

}  // namespace
}  // namespace plebix
