/*
 * Runs a console on one end of a pseudo-terminal while the test types into the other end and reads
 * back what was drawn. The fixture opens the pair and records the slave's modes before a console
 * exists, so each test can compare against them after the console is gone. Expected drawing comes
 * from render_frame, given either no earlier frame or the last one shown. Escape waits and frame
 * intervals move by hand on a fake clock, while real time only limits how long a test waits for
 * the kernel to pass bytes along. The last tests cover a terminal that hangs up, one that stops
 * reading, and descriptors that get no drawing at all.
 */
#include "term/tty_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/fakes.hpp"
#include "term/presenter.hpp"

namespace plebix {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the console runs on the slave side, the test plays the terminal on
// the master side.
class PtyTest : public ::testing::Test {
protected:
    PtyTest() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        tcgetattr(slave_, &original_);
    }
    // The slave stays open until here, so a test can still read its modes after its console has
    // been destroyed.
    ~PtyTest() override {
        close_master();
        close(slave_);
    }

    // A failed assertion in here leaves only this function; the test that called it goes on.
    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything the console has written, once it has been quiet for a moment.
    std::string screen_bytes() {
        std::string out;
        pollfd p{master_, POLLIN, 0};
        // Each chunk read starts a new 100 ms wait, so a drawing that arrives in pieces is
        // collected whole. The bytes are consumed: the next call returns just what was written
        // since, and an empty result costs the full 100 ms.
        while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // The keys the console reads within a second.
    static std::vector<int> keys_within_a_second(TtyConsole& console, std::size_t count) {
        std::vector<int> keys;
        // Measured in real time, because the fake clock stands still unless a test moves it and
        // this loop would then never give up.
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (console.key_waiting()) {
                keys.push_back(console.read_key());
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return keys;
    }

    // Setting -1 lets a test hang up early and the destructor call this again without closing a
    // descriptor number that may be in use elsewhere by then.
    void close_master() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

    int master_ = -1;
    int slave_ = -1;
    termios original_{};
    // Escape waits and frame rates run on this clock; the real one only bounds the waits.
    testing::FakeClock clock;
};

// Puts the text on one row from column 1 and leaves the cursor just after it: "Hello" fills
// columns 1 to 5 and the cursor stands at 6.
Frame frame_with(std::string_view text, int row = 1) {
    Frame frame;
    int column = 1;
    for (const char c : text) frame.at(column++, row).glyph = static_cast<std::uint8_t>(c);
    frame.cursor_column = column;
    frame.cursor_row = row;
    return frame;
}

TEST_F(PtyTest, RawModeWhileOpenAndTheModesFoundAfterwards) {
    {
        TtyConsole console(slave_, slave_, clock);
        ASSERT_TRUE(console.is_terminal());
        termios raw{};
        tcgetattr(slave_, &raw);
        // With ICANON off bytes arrive without waiting for Enter, and with ISIG off Ctrl-C is a
        // byte like the others. Clearing ICRNL below keeps Enter at 13 instead of 10, and clearing
        // OPOST keeps the kernel from altering the drawn bytes.
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        ASSERT_TRUE(console.original_modes().has_value());
        EXPECT_EQ(console.original_modes()->c_lflag, original_.c_lflag);
    }
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, original_.c_lflag);
    EXPECT_EQ(after.c_oflag, original_.c_oflag);
    EXPECT_EQ(after.c_iflag, original_.c_iflag);
}

TEST_F(PtyTest, KeysArriveAsPcCodes) {
    TtyConsole console(slave_, slave_, clock);
    type(
        "a\r\x1B[A\x1B[15;3~\x1B"
        "c");
    // Extended keys come as a 0 and then a scan code: Up gives 0, 72, Alt-F5 gives 0, 108, and
    // Escape followed by c counts as Alt-C, 0, 46. With 'a' and 13 that makes eight codes.
    EXPECT_EQ(keys_within_a_second(console, 8), (std::vector<int>{'a', 13, 0, 72, 0, 108, 0, 46}));
    EXPECT_FALSE(console.key_waiting());
}

TEST_F(PtyTest, LoneEscapeComesOutOnceItsWaitIsOver) {
    TtyConsole console(slave_, slave_, clock);
    type("\x1B");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polling key_waiting takes the Escape byte in; from then on a timeout is reported. The fake
    // clock has not moved meanwhile, so the whole wait is still left.
    while (!console.decoder_timeout_ms() && std::chrono::steady_clock::now() < deadline) {
        EXPECT_FALSE(console.key_waiting());
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(console.decoder_timeout_ms(), KeyDecoder::kConsoleEscapeTimeoutMs);
    clock.advance_ms(KeyDecoder::kConsoleEscapeTimeoutMs - 1);
    console.expire_escape();
    EXPECT_FALSE(console.key_waiting());
    EXPECT_EQ(console.decoder_timeout_ms(), 1);
    clock.advance_ms(1);
    console.expire_escape();
    EXPECT_EQ(console.decoder_timeout_ms(), std::nullopt);
    ASSERT_TRUE(console.key_waiting());
    EXPECT_EQ(console.read_key(), 27);
}

TEST_F(PtyTest, PresentDrawsInFullFirstThenOnlyTheDifference) {
    TtyConsole console(slave_, slave_, clock);
    const Frame first = frame_with("Hello");
    // Differs from the first frame in columns 4 and 5 only, with the cursor in the same place.
    const Frame second = frame_with("Help!");
    console.present(first);
    EXPECT_EQ(screen_bytes(), render_frame(nullptr, first));
    console.present(second);
    EXPECT_EQ(screen_bytes(), render_frame(&first, second));
    console.present(second);
    EXPECT_EQ(screen_bytes(), "");
}

TEST_F(PtyTest, PresentIfDueSkipsFramesThatComeTooSoon) {
    TtyConsole console(slave_, slave_, clock);
    const Frame first = frame_with("one");
    const Frame second = frame_with("two");
    console.present_if_due(first);  // nothing shown yet: always due
    EXPECT_EQ(screen_bytes(), render_frame(nullptr, first));
    console.present(first);
    console.present_if_due(second);
    EXPECT_EQ(screen_bytes(), "");
    // The frame turned away is not remembered as shown: one millisecond short of the interval
    // nothing is sent, and at the interval the difference is still taken from the first frame.
    clock.advance_ms(TtyConsole::kMinPresentIntervalMs - 1);
    console.present_if_due(second);
    EXPECT_EQ(screen_bytes(), "");
    clock.advance_ms(1);
    console.present_if_due(second);
    EXPECT_EQ(screen_bytes(), render_frame(&first, second));
}

TEST_F(PtyTest, LeavesTheCursorBelowTheDrawnAreaWithColoursReset) {
    {
        TtyConsole console(slave_, slave_, clock);
        console.present(frame_with("NO CARRIER"));
        // Takes the drawing out of the way, so that the bytes read after the scope are the
        // destructor's alone.
        screen_bytes();
    }
    EXPECT_EQ(screen_bytes(), "\x1B[0m\x1B[?25h\x1B[25;1H\r\n");
}

TEST_F(PtyTest, LeavesTheScreenAloneWhenItNeverDrew) {
    { TtyConsole console(slave_, slave_, clock); }
    EXPECT_EQ(screen_bytes(), "");
}

TEST_F(PtyTest, AGoneTerminalIsNeitherDrawnNorReadNorPolled) {
    TtyConsole console(slave_, slave_, clock);
    close_master();
    console.present(frame_with("anyone there?"));
    console.present(frame_with("hello?"));
    EXPECT_FALSE(console.key_waiting());
    // poll skips a negative descriptor, whereas a hung-up terminal would report ready at once
    // every time.
    EXPECT_EQ(console.input_fd(), -1);
}

TEST_F(PtyTest, AStalledTerminalCostsFramesNotTheRunAndIsRedrawnInFull) {
    TtyConsole console(slave_, slave_, clock);
    // Filled through a description of its own: the console's stays blocking, as a
    // terminal handed to the door is.
    const int filler_fd = open(("/proc/self/fd/" + std::to_string(slave_)).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler_fd, 0);
    const std::string filler(1024, 'f');
    // Full means full even after the kernel has moved what it can to the reading side.
    do {
        // Writes until the kernel takes no more. The pause then lets it pass bytes on, and the
        // one-byte write after it tests whether that made room again.
        while (write(filler_fd, filler.data(), filler.size()) > 0) {}
        std::this_thread::sleep_for(50ms);
    } while (write(filler_fd, filler.data(), 1) > 0);
    close(filler_fd);
    // Should a frame wait for the terminal after all, the terminal reads again after
    // this, so that the test fails instead of hanging.
    std::atomic<bool> presented{false};
    std::thread rescue([&] {
        const auto limit = std::chrono::steady_clock::now() + 5s;
        while (!presented && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
        // Reading here makes room, so a blocked present can return and the one-second limit below
        // reports the failure.
        if (!presented) screen_bytes();
    });
    const auto start = std::chrono::steady_clock::now();
    for (const char* text : {"stalled", "still stalled", "stalled again"}) console.present(frame_with(text));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Must come before the join, or the rescue thread would sit out its five seconds and then
    // drain the terminal.
    presented = true;
    rescue.join();

    while (!screen_bytes().empty()) {}
    const Frame frame = frame_with("reading again");
    console.present(frame);
    // The kernel may still hand over the tail of the filler (or of a frame cut short by
    // the stall) after the drain went quiet; what matters is that a full draw follows.
    EXPECT_TRUE(screen_bytes().ends_with(render_frame(nullptr, frame)));
}

TEST_F(PtyTest, TwoDifferentTerminalsMakeAHeadlessConsole) {
    int other_master = -1;
    int other_slave = -1;
    ASSERT_EQ(openpty(&other_master, &other_slave, nullptr, nullptr, nullptr), 0);
    {
        TtyConsole console(slave_, other_slave, clock);
        EXPECT_FALSE(console.is_terminal());
        EXPECT_EQ(console.original_modes(), std::nullopt);
    }
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, original_.c_lflag);
    close(other_master);
    close(other_slave);
}

TEST(TtyConsoleHeadlessTest, PipesGetNoDrawingAndGiveNoKeys) {
    const testing::FakeClock clock;
    int input[2];
    int output[2];
    // Non-blocking, so that reading the empty output pipe at the end returns -1 at once; its write
    // end is still open, and a blocking read would hang.
    ASSERT_EQ(pipe2(input, O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(output, O_NONBLOCK), 0);
    {
        TtyConsole console(input[0], output[1], clock);
        EXPECT_FALSE(console.is_terminal());
        ASSERT_EQ(write(input[1], "x", 1), 1);
        EXPECT_FALSE(console.key_waiting());
        EXPECT_EQ(console.input_fd(), -1);
        console.present(frame_with("hidden"));
        console.present_if_due(frame_with("hidden too"));
    }
    char byte;
    EXPECT_EQ(read(output[0], &byte, 1), -1);  // nothing was written
    EXPECT_EQ(read(input[0], &byte, 1), 1);    // and the input was left unread
    for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
}

}  // namespace
}  // namespace plebix
