/*
 * Runs a DescriptorLine over real kernel objects (ptys, pipes, sockets, a plain file) and checks
 * at the far end, or in the terminal's modes, what it did. LineEnds makes both sides of a line and
 * plays the BBS that owns the descriptors; the line under test borrows its side, so it is declared
 * after LineEnds and goes first. Tests that send more than the kernel holds put a FarReader thread
 * on the far side, as the line would otherwise stall. Waits have a limit, so that a lost byte
 * shows as a failed comparison and not as a hang. Most tests are repeated for each kind of line
 * whose behaviour they cover.
 */
#include "door/descriptor_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "door/signal_watch.hpp"
#include "support/case_name.hpp"
#include "util/same_terminal.hpp"

namespace plebix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// No wait in these tests is meant to take this long; reaching it means the test failed.
constexpr auto kWaitLimit = 5s;
// The same five seconds as a plain number of milliseconds, the form flush_within takes.
constexpr int kStallLimitMs = 5000;
// 102400 bytes, above the 64 KiB a Linux pipe holds by default, so the line can't get rid of them
// unless the far side reads meanwhile.
constexpr std::size_t kScreenFileSize = 100 * 1024;

// Turns a failed system call into an exception that ends the test. It reads errno, so it has to be
// called straight after the call whose result it gets.
void check(int result, const char* what) {
    if (result < 0) throw std::system_error(errno, std::generic_category(), what);
}

// The period of 251 shares no factor with the usual power-of-two block sizes, so a lost, doubled
// or swapped block shows: byte 4096 is 80 and not 0 again.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// The string starts with a zero byte, so its length has to come from size() and not from a
// terminator.
std::string every_byte_value() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Goes through the single-byte send and doesn't flush: what the line still has queued afterwards
// is the caller's to flush.
void send_all(DescriptorLine& line, std::string_view bytes) {
    for (const char c : bytes) line.send(static_cast<std::uint8_t>(c));
}

// A write may take just part of the bytes, so the rest is offered again until nothing is left. On
// a blocking descriptor this waits for the line to read once the kernel's buffer is full.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        check(static_cast<int>(count), "write to the line");
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Rounds up, so that 0.3 ms left gives 1 and poll really waits instead of spinning. Past the
// deadline it gives 0, since poll takes a negative timeout as no limit at all.
int milliseconds_left(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads up to count bytes from the far side, waiting for them within the limit.
std::string read_far(int fd, std::size_t count, std::chrono::milliseconds limit = kWaitLimit) {
    std::string bytes;
    const auto deadline = Clock::now() + limit;
    char buffer[4096];
    while (bytes.size() < count) {
        pollfd look{fd, POLLIN, 0};
        // A timeout gives 0 and an error -1; both end the loop with the bytes that came so far,
        // and the caller's comparison shows what is missing.
        if (::poll(&look, 1, milliseconds_left(deadline)) != 1) break;
        // Asking for no more than the missing bytes leaves any further ones in the kernel for the
        // next call.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// What the line hands over, waiting for count bytes within the limit.
std::string receive_from(DescriptorLine& line, std::size_t count) {
    std::string bytes;
    const auto deadline = Clock::now() + kWaitLimit;
    for (;;) {
        while (bytes.size() < count && line.byte_waiting()) bytes.push_back(static_cast<char>(line.receive()));
        // The line's own bytes are taken before this test and before the poll: bytes it has
        // already read don't make the descriptor readable again, and after a hang-up input_fd() is
        // negative while some may still be held.
        if (bytes.size() == count || line.input_fd() < 0 || milliseconds_left(deadline) == 0) return bytes;
        pollfd look{line.input_fd(), POLLIN, 0};
        ::poll(&look, 1, milliseconds_left(deadline));
    }
}

// Waits until the kernel holds count unread bytes for fd.
bool wait_until_pending(int fd, int count) {
    const auto deadline = Clock::now() + kWaitLimit;
    int pending = 0;
    // FIONREAD counts unread bytes without taking them. The loop also ends when the ioctl fails or
    // the limit passes, and the last count then decides the result.
    while (ioctl(fd, FIONREAD, &pending) == 0 && pending < count && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    return pending >= count;
}

// The modes belong to the terminal and not to the descriptor, so reading them through the test's
// own descriptor shows what the line has set.
termios modes_of(int fd) {
    termios modes{};
    check(tcgetattr(fd, &modes), "tcgetattr");
    return modes;
}

// Compares field by field, so that a failure names the flag word or control character that
// differs. The speeds go through their getters, as termios doesn't say portably where they are
// stored.
void expect_same_modes(const termios& actual, const termios& expected) {
    EXPECT_EQ(actual.c_iflag, expected.c_iflag);
    EXPECT_EQ(actual.c_oflag, expected.c_oflag);
    EXPECT_EQ(actual.c_cflag, expected.c_cflag);
    EXPECT_EQ(actual.c_lflag, expected.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(actual.c_cc[i], expected.c_cc[i]) << "c_cc[" << i << "]";
    EXPECT_EQ(cfgetispeed(&actual), cfgetispeed(&expected));
    EXPECT_EQ(cfgetospeed(&actual), cfgetospeed(&expected));
}

// The kinds of line a BBS hands a door: a pty, a pipe each way, a socket.
enum class LineKind { kPty, kPipes, kSocket };

std::string kind_name(const ::testing::TestParamInfo<LineKind>& info) {
    switch (info.param) {
    case LineKind::kPty: return "Pty";
    case LineKind::kPipes: return "Pipes";
    case LineKind::kSocket: return "Socket";
    }
    return "Unknown";
}

// Both slots may hold the same descriptor, as for a pty or a socket, and it must be closed once:
// its number could already belong to something else at a second close. The -1 left behind makes a
// repeated call harmless, such as the destructor's after close_far().
void close_pair(int& first, int& second) {
    if (first >= 0) ::close(first);
    if (second >= 0 && second != first) ::close(second);
    first = second = -1;
}

// The line's descriptors and the far side's, as the BBS would hold them.
class LineEnds {
public:
    explicit LineEnds(LineKind kind) : kind_(kind) {
        switch (kind) {
        case LineKind::kPty: {
            int master = -1;
            int slave = -1;
            check(openpty(&master, &slave, nullptr, nullptr, nullptr), "openpty");
            // A pty's slave serves both ways, so one descriptor fills both slots; the same goes
            // for the master and, below, for each end of the socket pair.
            line_in_ = line_out_ = slave;
            far_read_ = far_write_ = master;
            break;
        }
        case LineKind::kPipes: {
            // A pipe goes one way, from its element 1 to its element 0, so two are needed and the
            // line gets the reading end of one and the writing end of the other.
            int to_line[2];
            int from_line[2];
            check(pipe2(to_line, O_CLOEXEC), "pipe");
            check(pipe2(from_line, O_CLOEXEC), "pipe");
            line_in_ = to_line[0];
            far_write_ = to_line[1];
            line_out_ = from_line[1];
            far_read_ = from_line[0];
            break;
        }
        case LineKind::kSocket: {
            int pair[2];
            check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), "socketpair");
            line_in_ = line_out_ = pair[0];
            far_read_ = far_write_ = pair[1];
            break;
        }
        }
    }
    ~LineEnds() {
        close_pair(line_in_, line_out_);
        close_pair(far_read_, far_write_);
    }
    LineEnds(const LineEnds&) = delete;
    LineEnds& operator=(const LineEnds&) = delete;

    int line_in() const { return line_in_; }
    int line_out() const { return line_out_; }
    int far_read() const { return far_read_; }
    int far_write() const { return far_write_; }

    // The far side hangs up.
    void close_far() { close_pair(far_read_, far_write_); }
    // The far side stops reading and keeps its writing end.
    void stop_far_reading() {
        // The socket has one descriptor for both ways, so closing it would end the writing end
        // too. Shutting down the reading half is enough to make the line's next write fail.
        if (kind_ == LineKind::kSocket) {
            check(::shutdown(far_read_, SHUT_RD), "shutdown");
        } else {
            ::close(far_read_);
            // Marks the reading end as closed, so that the destructor closes just the writing end
            // that is left.
            far_read_ = -1;
        }
    }
    // The line's side is closed, so the far side reads to the end of what was sent.
    void close_line() { close_pair(line_in_, line_out_); }

private:
    LineKind kind_;
    int line_in_ = -1;
    int line_out_ = -1;
    int far_read_ = -1;
    int far_write_ = -1;
};

// Reads the far side on a thread of its own, so that the line can write more than the
// kernel holds. On a packet-mode descriptor every read takes exactly one write.
class FarReader {
public:
    // The descriptor stays the caller's and has to remain open until this reader is destroyed,
    // since the thread polls it until then.
    explicit FarReader(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~FarReader() {
        // The thread looks at the flag between polls of 10 ms, so the join ends soon even when no
        // byte comes. Without the flag it would wait for a far side that may stay silent.
        stop_ = true;
        thread_.join();
    }
    FarReader(const FarReader&) = delete;
    FarReader& operator=(const FarReader&) = delete;

    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The condition is checked before waiting too, so bytes that came before the call count.
        // False means that the limit passed with fewer than count bytes.
        return arrived_.wait_for(lock, kWaitLimit, [&] { return bytes_.size() >= count; });
    }
    std::string bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    void run() {
        // A read from a packet-mode descriptor drops what doesn't fit the buffer, so this one is
        // far above the PIPE_BUF bytes (4096 on Linux) of a pipe's packet.
        std::vector<char> buffer(64 * 1024);
        while (!stop_) {
            pollfd look{fd_, POLLIN, 0};
            if (::poll(&look, 1, 10) != 1) continue;
            const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
            // End of input or a failed read ends the thread for good; what came before stays
            // readable through bytes().
            if (count <= 0) return;
            {
                // The bytes and the count change under one lock, which is let go before the notify
                // so that the woken test doesn't have to wait for it.
                std::lock_guard lock(mutex_);
                bytes_.append(buffer.data(), static_cast<std::size_t>(count));
                ++reads_;
            }
            arrived_.notify_all();
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::string bytes_;
    int reads_ = 0;
    // Declared last because members are built in this order: the thread starts running at once and
    // uses the mutex, the flag and the buffers above.
    std::thread thread_;
};

// ---- Bytes on a raw terminal ----

TEST(DescriptorLinePtyTest, RawModePassesEveryByteBothWaysUnchanged) {
    LineEnds ends(LineKind::kPty);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    // Has to come before the far side writes: a terminal still in its usual modes would take
    // Ctrl-C as a signal, turn CR into LF and hold input back until a line ends.
    line.set_line_parameters(0xE3);

    // Control keys, CR, DEL and the XON/XOFF bytes reach the door; nothing is echoed.
    write_all(ends.far_write(), every_byte_value());
    EXPECT_EQ(receive_from(line, 256), every_byte_value());

    // The LF in front would reach the far side as CR LF if output processing were still on, making
    // the result one byte longer.
    const std::string sent = "\n\r" + every_byte_value();
    send_all(line, sent);
    line.flush_within(kStallLimitMs);
    EXPECT_EQ(read_far(ends.far_read(), sent.size()), sent);
}

// The parameter is the set of modem control flags the terminal has before the line touches it.
class DescriptorLineRawModeTest : public ::testing::TestWithParam<tcflag_t> {};

TEST_P(DescriptorLineRawModeTest, IsEightNOneAtTheBytesSpeedWithModemControlAsFound) {
    LineEnds ends(LineKind::kPty);
    termios found = modes_of(ends.line_in());
    // Starts from modes that raw mode has to change (two stop bits, and input flags below), so
    // that the checks can't pass merely because a new pty has them right.
    found.c_cflag = (found.c_cflag & ~(CLOCAL | HUPCL)) | GetParam() | CSTOPB;
    found.c_iflag |= IXOFF | INLCR;
    check(tcsetattr(ends.line_in(), TCSANOW, &found), "tcsetattr");

    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0xA3);

    const termios raw = modes_of(ends.line_in());
    EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | PARMRK | INPCK), 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t{CS8});
    EXPECT_NE(raw.c_cflag & CREAD, 0u);
    // CLOCAL and HUPCL are compared with the parameter and not with a fixed value: setting the
    // line parameters must neither add nor clear them.
    EXPECT_EQ(raw.c_cflag & (CLOCAL | HUPCL), GetParam());
    // With VMIN and VTIME both 0 a read on the terminal returns at once, with nothing if no byte
    // waits, and O_NONBLOCK isn't needed for that.
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&raw), speed_t{B2400});
    EXPECT_EQ(cfgetispeed(&raw), speed_t{B2400});
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineFoundModemControl, DescriptorLineRawModeTest,
                         ::testing::Values(tcflag_t{0}, tcflag_t{CLOCAL}, tcflag_t{CLOCAL | HUPCL}));

enum class LineEnd { kDeinit, kDestructor };

std::string end_name(const ::testing::TestParamInfo<LineEnd>& info) {
    return info.param == LineEnd::kDeinit ? "Deinit" : "Destructor";
}

// Each test runs twice, ending the line once by deinit() and once by its destructor, since both
// have to leave the same state behind.
class DescriptorLineEndTest : public ::testing::TestWithParam<LineEnd> {};

TEST_P(DescriptorLineEndTest, PutsBackTheModesFoundBeforeTheFirstChange) {
    LineEnds ends(LineKind::kPty);
    const termios found = modes_of(ends.line_in());
    // Held by pointer so that the test can destroy the line midway and still look at the terminal
    // through ends.
    auto line = std::make_unique<DescriptorLine>(ends.line_in(), ends.line_out(), -1);
    ASSERT_TRUE(line->original_modes().has_value());
    EXPECT_TRUE(same_terminal(line->terminal_fd(), ends.line_in()));
    expect_same_modes(*line->original_modes(), found);

    // Three changes in a row: a line that saved the modes again at each change would put back
    // those of the second one, not the ones found at the start.
    line->set_line_parameters(0xA3);
    line->set_flow_control(1);
    line->set_line_parameters(0xE3);
    // Shows that the modes really differ from those found; otherwise the comparison at the end
    // would hold even if nothing were put back.
    const termios changed = modes_of(ends.line_in());
    EXPECT_EQ(cfgetospeed(&changed), speed_t{B9600});

    if (GetParam() == LineEnd::kDeinit) {
        line->deinit();
    } else {
        line.reset();
    }
    expect_same_modes(modes_of(ends.line_in()), found);
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineEnds, DescriptorLineEndTest,
                         ::testing::Values(LineEnd::kDeinit, LineEnd::kDestructor), end_name);

TEST_P(DescriptorLineEndTest, SendsWhatIsQueuedAndNothingAfter) {
    LineEnds ends(LineKind::kSocket);
    auto line = std::make_unique<DescriptorLine>(ends.line_in(), ends.line_out(), -1);
    send_all(*line, "NO CARRIER");
    if (GetParam() == LineEnd::kDeinit) {
        line->deinit();
        // After deinit() the line still exists and is called again; these bytes have to be dropped
        // and neither the send nor the flush may fail.
        send_all(*line, "late");
        line->flush_within(kStallLimitMs);
    }
    line.reset();
    ends.close_line();
    // Asks for 64 bytes though 10 are expected, so that a stray "late" would be read as well and
    // spoil the comparison.
    EXPECT_EQ(read_far(ends.far_read(), 64), "NO CARRIER");
}

// Standard output sent to a file: the line writes where the shared description stands.
TEST(DescriptorLineNonTerminalTest, AFileAsOutputKeepsWhatItHeld) {
    LineEnds ends(LineKind::kPipes);
    char path[] = "/tmp/plebix-line-XXXXXX";
    const int file = mkstemp(path);
    check(file, "mkstemp");
    ::unlink(path);
    // Moves the file's offset to 5, and that is where the line has to go on: starting at 0 would
    // overwrite the head.
    write_all(file, "head ");
    {
        DescriptorLine line(ends.line_in(), file, -1);
        send_all(line, "tail");
    }
    // 5 bytes of head and 4 of tail give 9. The offset is shared by the test and the line, as both
    // use the same descriptor.
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 9);
    char content[16] = {};
    EXPECT_EQ(pread(file, content, sizeof content, 0), 9);
    EXPECT_EQ(std::string(content), "head tail");
    ::close(file);
}

TEST(DescriptorLineNonTerminalTest, LineParametersLeaveAPipeAsItIs) {
    LineEnds ends(LineKind::kPipes);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    // A pipe has no terminal modes, so there is nothing to save. The call with line parameters
    // must then do nothing, and above all not count as a lost carrier.
    EXPECT_FALSE(line.original_modes().has_value());
    line.set_line_parameters(0xA3);
    EXPECT_TRUE(line.carrier_detect());
    send_all(line, "\n\r");
    line.flush_within(kStallLimitMs);
    EXPECT_EQ(read_far(ends.far_read(), 2), "\n\r");
}

// ---- Blocks, order and the descriptors ----

class DescriptorLineTransferTest : public ::testing::TestWithParam<LineKind> {};

TEST_P(DescriptorLineTransferTest, AScreenFileGoesOutBeforeTheFlushAndInOrder) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0x03);
    // Started before the first send, because the line may have to write while the bytes are still
    // being queued. Declared after ends and line, it is joined before either goes away.
    FarReader reader(ends.far_read());

    const std::string screen = pattern(kScreenFileSize);
    send_all(line, screen);
    // What the line took while the bytes were being queued left without a flush.
    EXPECT_TRUE(reader.wait_for(1));
    EXPECT_TRUE(line.flush_within(kStallLimitMs));
    EXPECT_TRUE(reader.wait_for(screen.size()));
    EXPECT_EQ(reader.bytes(), screen);
}

// A screen file handed over whole goes out as its bytes one by one would: in order,
// between single bytes, and what the line takes while it is being queued without a flush.
TEST_P(DescriptorLineTransferTest, AScreenFileAsOneSpanGoesOutInOrderAndInBlocks) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0x03);
    FarReader reader(ends.far_read());

    const std::string screen = pattern(kScreenFileSize);
    // The single bytes around the span show that both ways of sending share one queue: a span that
    // overtook it would arrive ahead of '<'. They are also the 2 added to the size below.
    line.send('<');
    line.send(std::span(reinterpret_cast<const std::uint8_t*>(screen.data()), screen.size()));
    line.send('>');
    EXPECT_TRUE(reader.wait_for(1));
    EXPECT_TRUE(line.flush_within(kStallLimitMs));
    EXPECT_TRUE(reader.wait_for(screen.size() + 2));
    EXPECT_EQ(reader.bytes(), "<" + screen + ">");
}

TEST_P(DescriptorLineTransferTest, InputComesInOrderAcrossReads) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0x03);
    const std::string typed = pattern(20 * 1024);
    // The writer needs its own thread: it may block on a full kernel buffer until the line reads,
    // and the reading is done by the test's thread.
    std::thread writer([&] { write_all(ends.far_write(), typed); });
    const std::string received = receive_from(line, typed.size());
    writer.join();
    EXPECT_EQ(received, typed);
}

TEST_P(DescriptorLineTransferTest, LeavesBorrowedDescriptorsOpenAndTheirFlagsAlone) {
    LineEnds ends(GetParam());
    // Status flags such as O_NONBLOCK belong to the open file description, which a BBS shares with
    // the door it starts, so a change here would reach the BBS too.
    const int input_flags = fcntl(ends.line_in(), F_GETFL);
    const int output_flags = fcntl(ends.line_out(), F_GETFL);
    {
        DescriptorLine line(ends.line_in(), ends.line_out(), -1);
        line.set_line_parameters(0x03);
        write_all(ends.far_write(), "k");
        EXPECT_EQ(receive_from(line, 1), "k");
        send_all(line, "ok");
        line.flush_within(kStallLimitMs);
    }
    // Read after the line is destroyed. The fcntl calls that follow would give -1 if it had closed
    // the descriptors it was lent.
    EXPECT_EQ(read_far(ends.far_read(), 2), "ok");
    EXPECT_EQ(fcntl(ends.line_in(), F_GETFL), input_flags);
    EXPECT_EQ(fcntl(ends.line_out(), F_GETFL), output_flags);
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineKinds, DescriptorLineTransferTest,
                         ::testing::Values(LineKind::kPty, LineKind::kPipes, LineKind::kSocket), kind_name);

// Packet-mode descriptors keep the writes apart, so the far side counts them: a pipe
// opened with O_DIRECT and a SOCK_SEQPACKET socket.
struct PacketLine {
    const char* name;
    bool socket;
};

class DescriptorLineBlockTest : public ::testing::TestWithParam<PacketLine> {};

TEST_P(DescriptorLineBlockTest, AScreenFileTakesFewWrites) {
    int fds[2];
    if (GetParam().socket) {
        check(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), "socketpair");
    } else {
        check(pipe2(fds, O_DIRECT | O_CLOEXEC), "pipe");
        std::swap(fds[0], fds[1]);  // fds[0] written by the line, fds[1] read by the far side
    }
    {
        DescriptorLine line(fds[0], fds[0], -1);  // a line that only writes here
        // Goes out of scope before the line and before the descriptors are closed, so its thread
        // never polls a closed one.
        FarReader reader(fds[1]);
        const std::string screen = pattern(kScreenFileSize);
        send_all(line, screen);
        line.flush_within(kStallLimitMs);
        EXPECT_TRUE(reader.wait_for(screen.size()));
        EXPECT_EQ(reader.bytes(), screen);
        // With a PIPE_BUF of 4096 this allows 102400 / 4096 + 1 = 26 writes, where a write for
        // each byte would take 102400.
        EXPECT_LE(reader.reads(), static_cast<int>(kScreenFileSize / PIPE_BUF) + 1);
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(DescriptorLinePackets, DescriptorLineBlockTest,
                         ::testing::Values(PacketLine{"DirectPipe", false}, PacketLine{"SeqpacketSocket", true}),
                         testing::CaseName{});

// ---- Hang-up ----

class DescriptorLineHangUpTest : public ::testing::TestWithParam<LineKind> {
protected:
    // By default SIGPIPE would end the whole test process at the first write to a closed pipe or
    // socket, instead of letting the write fail. As a member of the fixture it outlives the line
    // that uses its wake_fd().
    SignalWatch signals_;  // SIGPIPE ignored, as in a run
};

TEST_P(DescriptorLineHangUpTest, FarSideClosingEndsTheCarrierForGood) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), signals_.wake_fd());
    line.set_line_parameters(0x03);
    EXPECT_TRUE(line.carrier_detect());

    ends.close_far();
    // No read or write has been tried since the close, so the check has to find the hang-up by
    // itself.
    EXPECT_FALSE(line.carrier_detect());
    EXPECT_EQ(line.input_fd(), -1);
    // Sent with nobody left to read: the bytes have to be dropped without a stall, and the carrier
    // must not come back afterwards.
    send_all(line, pattern(kScreenFileSize));
    line.flush_within(kStallLimitMs);
    EXPECT_FALSE(line.carrier_detect());
    EXPECT_EQ(line.send_nowait('x'), DescriptorLine::kNotAccepted);
}

TEST_P(DescriptorLineHangUpTest, EndOfInputIsSeenByTheRead) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), signals_.wake_fd());
    ends.close_far();
    // Asked before carrier_detect(), so it is the attempt to read that meets the end of the input
    // and has to mark the line as hung up.
    EXPECT_FALSE(line.byte_waiting());
    EXPECT_EQ(line.input_fd(), -1);
    EXPECT_FALSE(line.carrier_detect());
}

TEST_P(DescriptorLineHangUpTest, BytesReadBeforeTheHangUpAreStillDelivered) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), signals_.wake_fd());
    line.set_line_parameters(0x03);
    write_all(ends.far_write(), "abc");
    ASSERT_TRUE(wait_until_pending(ends.line_in(), 3));
    // Makes the line read the three bytes into its own buffer. On a pty they would be lost with
    // the close if they were still in the kernel.
    ASSERT_TRUE(line.byte_waiting());

    ends.close_far();
    EXPECT_FALSE(line.carrier_detect());
    EXPECT_EQ(receive_from(line, 3), "abc");
    EXPECT_FALSE(line.byte_waiting());
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineKinds, DescriptorLineHangUpTest,
                         ::testing::Values(LineKind::kPty, LineKind::kPipes, LineKind::kSocket), kind_name);

// A pipe or a socket keeps what was sent before the far side closed; a pty drops it.
class DescriptorLineKernelBufferTest : public DescriptorLineHangUpTest {};

TEST_P(DescriptorLineKernelBufferTest, BytesSentBeforeTheCloseStillCome) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), signals_.wake_fd());
    write_all(ends.far_write(), "bye");
    ends.close_far();
    // The carrier is reported lost while three bytes are still unread in the kernel. The line has
    // to go on reading them after that and report the end only once they are taken.
    EXPECT_FALSE(line.carrier_detect());
    EXPECT_EQ(receive_from(line, 3), "bye");
    EXPECT_FALSE(line.byte_waiting());
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineKinds, DescriptorLineKernelBufferTest,
                         ::testing::Values(LineKind::kPipes, LineKind::kSocket), kind_name);

// Runs for pipes and sockets, where one direction can end alone; a pty's far side is a single
// descriptor for both.
class DescriptorLineFailedWriteTest : public DescriptorLineHangUpTest {};

// The far side stops reading but keeps its writing end: the flush itself finds it gone.
TEST_P(DescriptorLineFailedWriteTest, IsAHangUp) {
    LineEnds ends(GetParam());
    DescriptorLine line(ends.line_in(), ends.line_out(), signals_.wake_fd());
    ends.stop_far_reading();
    // The send may just queue these few bytes, so the failure is looked for after the flush. A
    // failed write has to end the input side too, though the far side could still write.
    send_all(line, "lost");
    line.flush_within(kStallLimitMs);
    EXPECT_EQ(line.input_fd(), -1);
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineKinds, DescriptorLineFailedWriteTest,
                         ::testing::Values(LineKind::kPipes, LineKind::kSocket), kind_name);

// ---- The wake-up during a flush ----

// Sends SIGTERM to the test's thread a little after the start, as a BBS ending the run
// would. Should the line ignore the wake-up, it drains the far side after the wait limit,
// so that the test fails instead of hanging.
class LateSigterm {
public:
    // pthread_self() is taken here, on the thread that builds the object, and not in run(), where
    // it would name the helper thread itself.
    explicit LateSigterm(int far_fd) : target_(pthread_self()), thread_([this, far_fd] { run(far_fd); }) {}
    ~LateSigterm() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, so that run() can't miss it between checking the flag and going
            // to sleep. Once woken, run() returns early and the join is short.
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    LateSigterm(const LateSigterm&) = delete;
    LateSigterm& operator=(const LateSigterm&) = delete;

private:
    void run(int far_fd) {
        std::unique_lock lock(mutex_);
        // The 100 ms give the flood time to fill the kernel's buffers, so that the signal meets a
        // line already waiting. If the test ends sooner, no signal is sent.
        if (changed_.wait_for(lock, 100ms, [&] { return done_; })) return;
        // Aimed at the one thread that is stuck in the line; a signal to the process as a whole
        // could be handled on this helper thread instead.
        pthread_kill(target_, SIGTERM);
        if (changed_.wait_for(lock, kWaitLimit, [&] { return done_; })) return;
        // The destructor needs the mutex to set the flag, so it must not stay locked during a
        // drain that can last a second.
        lock.unlock();
        read_far(far_fd, SIZE_MAX, 1s);
    }

    pthread_t target_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    // Last, so that the target, the mutex and the flag are ready when the thread starts.
    std::thread thread_;
};

class DescriptorLineWakeTest : public ::testing::TestWithParam<LineKind> {};

TEST_P(DescriptorLineWakeTest, AFlushWaitingForAStalledReaderEndsAtTheSignal) {
    LineEnds ends(GetParam());
    // Declared before the line, so that the descriptor the line watches for the wake-up stays open
    // as long as the line exists.
    SignalWatch signals;
    DescriptorLine line(ends.line_in(), ends.line_out(), signals.wake_fd());
    line.set_line_parameters(0x03);
    // Far more than any of these kernels holds for a reader that does not read.
    const std::string flood = pattern(4 * 1024 * 1024);

    const auto start = Clock::now();
    {
        // Started before the sending, as send_all itself may already stall once the kernel is
        // full. The inner block joins the helper before the time is taken.
        LateSigterm sigterm(ends.far_read());
        send_all(line, flood);
        line.flush_within(kStallLimitMs);
    }
    // Both other ways out take longer, the flush limit of 5 s and the helper's drain after 5.1 s,
    // so an end within 3 s comes from the signal.
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(signals.termination_requested());
    EXPECT_FALSE(line.carrier_detect());

    // What went out before the signal came is the start of what was sent.
    const std::string arrived = read_far(ends.far_read(), flood.size(), 200ms);
    // The flood can't have arrived whole, so the comparison is with a beginning of the same
    // length; an empty one would match trivially and is ruled out first.
    EXPECT_FALSE(arrived.empty());
    EXPECT_EQ(arrived, flood.substr(0, arrived.size()));
}

INSTANTIATE_TEST_SUITE_P(DescriptorLineKinds, DescriptorLineWakeTest,
                         ::testing::Values(LineKind::kPty, LineKind::kPipes, LineKind::kSocket), kind_name);

// ---- A device named by path ----

TEST(DescriptorLineDeviceTest, AMissingDeviceGivesNoLine) {
    // A device that can't be opened is reported by a null pointer and not by an exception, and an
    // empty path is treated the same way.
    EXPECT_EQ(DescriptorLine::open_device("/dev/plebix-no-such-port", -1), nullptr);
    EXPECT_EQ(DescriptorLine::open_device("", -1), nullptr);
}

TEST(DescriptorLineDeviceTest, OpensAPtyByPathAndClosesItAtTheEnd) {
    LineEnds ends(LineKind::kPty);
    const char* path = ttyname(ends.line_in());
    ASSERT_NE(path, nullptr);
    auto line = DescriptorLine::open_device(path, -1);
    ASSERT_NE(line, nullptr);
    const int fd = line->terminal_fd();
    // The line has opened the terminal a second time under its own descriptor, which it therefore
    // owns and has to close, unlike those handed to its constructor.
    EXPECT_NE(fd, ends.line_in());
    EXPECT_TRUE(line->original_modes().has_value());

    line->set_line_parameters(0xE3);
    send_all(*line, "\n\r");
    line->flush_within(kStallLimitMs);
    EXPECT_EQ(read_far(ends.far_read(), 2), "\n\r");
    write_all(ends.far_write(), "y");
    EXPECT_EQ(receive_from(*line, 1), "y");

    line.reset();
    // F_GETFD fails on a closed descriptor. It is asked right after the reset, before the number
    // can be given out again.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// ---- The rest of the port operations ----

TEST(DescriptorLineOperationsTest, PeekShowsTheNextByteWithoutTakingIt) {
    LineEnds ends(LineKind::kSocket);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    EXPECT_EQ(line.peek(), std::nullopt);
    write_all(ends.far_write(), "pq");
    // Waits for the kernel to hold both bytes, because peek() reports what is there at the moment
    // and would give nullopt if asked too early.
    ASSERT_TRUE(wait_until_pending(ends.line_in(), 2));
    EXPECT_EQ(line.peek(), std::optional<std::uint8_t>('p'));
    EXPECT_EQ(line.peek(), std::optional<std::uint8_t>('p'));
    EXPECT_EQ(receive_from(line, 2), "pq");
}

TEST(DescriptorLineOperationsTest, BlocksGoBothWaysWithCounts) {
    LineEnds ends(LineKind::kPipes);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    write_all(ends.far_write(), "12345");
    ASSERT_TRUE(wait_until_pending(ends.line_in(), 5));
    std::uint8_t into[3];
    // Five bytes into room for three come as 3, 2 and 0: a short count means that no more were
    // there, and an empty line gives 0 instead of waiting.
    EXPECT_EQ(line.read_block(into), 3u);
    EXPECT_EQ(std::string(into, into + 3), "123");
    EXPECT_EQ(line.read_block(into), 2u);
    EXPECT_EQ(std::string(into, into + 2), "45");
    EXPECT_EQ(line.read_block(into), 0u);

    // Longer than the flush threshold by 100 bytes, so the block can't simply be queued below it,
    // and the byte sent after it has to stay behind it.
    const std::string block = pattern(DescriptorLine::kFlushThreshold + 100);
    FarReader reader(ends.far_read());
    EXPECT_EQ(line.write_block(std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size())),
              block.size());
    // 0 means that the byte was accepted; a line that has hung up gives kNotAccepted instead.
    EXPECT_EQ(line.send_nowait('!'), 0);
    line.flush_output();
    EXPECT_TRUE(reader.wait_for(block.size() + 1));
    EXPECT_EQ(reader.bytes(), block + "!");
}

TEST(DescriptorLineOperationsTest, PurgesDropWhatIsHeldOnEachSide) {
    LineEnds ends(LineKind::kPty);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0x03);
    write_all(ends.far_write(), "old");
    ASSERT_TRUE(wait_until_pending(ends.line_in(), 3));
    // Brings the bytes into the line's own buffer, so the purge has to empty that one; clearing
    // the terminal's queue alone would leave "old" to be read.
    ASSERT_TRUE(line.byte_waiting());
    line.purge_input();
    EXPECT_FALSE(line.byte_waiting());

    send_all(line, "unsent");
    line.purge_output();
    send_all(line, "sent");
    line.flush_within(kStallLimitMs);
    // The 64 bytes asked for will not come, so a short limit ends the read; a leftover of "unsent"
    // would stand in front of "sent".
    EXPECT_EQ(read_far(ends.far_read(), 64, 200ms), "sent");
}

// The flags are the ones expected to be set after the call, out of IXON and IXOFF for input and
// CRTSCTS for control.
struct FlowCase {
    const char* name;
    int mode;
    tcflag_t input_flags;
    tcflag_t control_flags;
};

class DescriptorLineFlowControlTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(DescriptorLineFlowControlTest, MapsTheModeOntoTheTerminal) {
    LineEnds ends(LineKind::kPty);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    // Raw mode clears IXON and IXOFF first, so the software flow control seen below comes from
    // set_flow_control alone.
    line.set_line_parameters(0x03);
    EXPECT_TRUE(line.set_flow_control(GetParam().mode));
    const termios modes = modes_of(ends.line_in());
    EXPECT_EQ(modes.c_iflag & (IXON | IXOFF), GetParam().input_flags);
    EXPECT_EQ(modes.c_cflag & CRTSCTS, GetParam().control_flags);
}

// Mode 1 turns on both kinds, 2 and -1 neither. IXOFF is expected off in all four rows, so the
// terminal never sends XOFF to the caller by itself.
INSTANTIATE_TEST_SUITE_P(DescriptorLineModes, DescriptorLineFlowControlTest,
                         ::testing::Values(FlowCase{"XonXoff", 0, IXON, 0},
                                           FlowCase{"XonXoffAndRtsCts", 1, IXON, CRTSCTS}, FlowCase{"None", 2, 0, 0},
                                           FlowCase{"NoneForNegative", -1, 0, 0}),
                         testing::CaseName{});

TEST(DescriptorLineOperationsTest, BreakCheckSeesCtrlCOrCtrlKOnlyWhileWatchedAndDeliversThem) {
    LineEnds ends(LineKind::kPipes);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    // Writes the bytes and also takes them from the line, which proves that a watched break key is
    // still delivered as input.
    const auto arrive = [&](std::string_view bytes) {
        write_all(ends.far_write(), bytes);
        EXPECT_EQ(receive_from(line, bytes.size()), bytes);
    };
    arrive("\x03");
    // The argument sets whether input is watched from now on, while the result tells of what came
    // before, so this first call gives 0 and starts the watch.
    EXPECT_EQ(line.fossil_break_check(1), 0) << "not watched when it came";
    arrive(
        "a\x03"
        "b");
    EXPECT_EQ(line.fossil_break_check(1), 1);
    EXPECT_EQ(line.fossil_break_check(1), 0) << "told once";
    arrive("\x0B");
    // The call that ends the watch still reports the Ctrl-K that came during it; the next Ctrl-K
    // comes unwatched and gives 0.
    EXPECT_EQ(line.fossil_break_check(0), 1);
    arrive("\x0B");
    EXPECT_EQ(line.fossil_break_check(0), 0) << "no longer watched";
}

TEST(DescriptorLineOperationsTest, BreakCheckHoldsTheTransmitterUntilACallWithoutBitOne) {
    LineEnds ends(LineKind::kPty);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0x03);
    EXPECT_EQ(line.fossil_break_check(2), 0);
    send_all(line, "held");
    // The held bytes can't leave, so this flush has to give up at its limit of 100 ms instead of
    // waiting for the release.
    line.flush_within(100);
    EXPECT_EQ(read_far(ends.far_read(), 4, 200ms), "");
    // Lifts the hold. The four bytes must have stayed in the queue through the failed flush, as
    // they are not sent again.
    line.fossil_break_check(0);
    EXPECT_TRUE(line.flush_within(kStallLimitMs));
    EXPECT_EQ(read_far(ends.far_read(), 4), "held");
}

TEST(DescriptorLineOperationsTest, DriverInfoTellsWhatTheLineKnowsInTheFossilLayout) {
    LineEnds ends(LineKind::kPty);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    line.set_line_parameters(0xA3);
    write_all(ends.far_write(), "12345");
    ASSERT_TRUE(wait_until_pending(ends.line_in(), 5));
    // Lets the line read the five bytes into its own buffer, so that the count of waiting input
    // below is 5.
    ASSERT_TRUE(line.byte_waiting());
    std::array<std::uint8_t, 19> info{};
    EXPECT_EQ(line.fossil_driver_info(info), 19u);
    // Words are stored low byte first: 0x00, 0x10 is 0x1000, the 4096 of the input buffer. 0xFFFF
    // is the largest a word can tell, so it stands for a size beyond it.
    const std::array<std::uint8_t, 19> expected = {
        19,   0,    5,    0,    0, 0, 0, 0,  // size, version, revision, no identification
        0x00, 0x10, 5,    0,                 // input buffer 4096, 5 bytes in it
        0xFF, 0xFF, 0xFF, 0xFF,              // output queue and its room, past what a word holds
        80,   25,   0xA3,                    // the screen, the line parameters
    };
    EXPECT_EQ(info, expected);
    std::array<std::uint8_t, 4> part{};
    // A shorter buffer gets the start of the same block, and the result counts the bytes written
    // and not the full 19.
    EXPECT_EQ(line.fossil_driver_info(part), 4u);
    EXPECT_EQ(part, (std::array<std::uint8_t, 4>{19, 0, 5, 0}));
}

TEST(DescriptorLineOperationsTest, PortOnlyOperationsFailQuietlyOnAPipe) {
    LineEnds ends(LineKind::kPipes);
    DescriptorLine line(ends.line_in(), ends.line_out(), -1);
    // DTR, break and flow control need a terminal, so on a pipe each call returns false, and these
    // failures must not be taken for a hang-up.
    EXPECT_FALSE(line.set_dtr(true));
    EXPECT_FALSE(line.set_dtr(false));
    EXPECT_FALSE(line.set_break(true));
    EXPECT_FALSE(line.set_break(false));
    EXPECT_FALSE(line.set_flow_control(1));
    EXPECT_TRUE(line.carrier_detect());
}

}  // namespace
}  // namespace plebix
