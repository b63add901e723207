/*
 * Drives Output against fakes and checks both places its text goes: the bytes sent on the attached
 * line and the cells drawn on the local console. The fixture attaches a capturing line, a test
 * calls Output, and line.take() hands over what was sent since the last take. The hooks count
 * watchdog runs, which shows which calls give the door a chance to end a session. Other tests swap
 * in their own line, or none, to bring about a backlog, local mode or a transfer too large to
 * keep. The screen file tests add a scratch directory whose files are sent through the same path.
 */
#include "term/output.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "support/door_harness.hpp"
#include "support/fakes.hpp"

namespace plebix {
namespace {

using testing::CapturingLine;
using testing::FakeHooks;
using testing::ScriptedKeyboard;

// Members are built in the order they are declared, so keys comes before hooks, and console and
// hooks before out, which is built from them. The constructor body runs after all of them exist,
// which is why it can attach line although line is declared last.
class OutputTest : public ::testing::Test {
protected:
    OutputTest() { out.attach_line(&line); }

    ScriptedKeyboard keys;
    FakeHooks hooks{keys};
    Console console;
    Output out{console, hooks};
    CapturingLine line;
};

struct ColorCase {
    int fg, bg;  // raw codes, some outside their ranges
    const char* sent;
    int local_foreground, local_background;
};

class SetColorTest : public OutputTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(SetColorTest, SendsTheSequencesAndColoursTheLocalCopy) {
    const ColorCase& c = GetParam();
    // The casts let codes through that have no enumerator, such as -1 and 16.
    out.set_color(static_cast<PcColor>(c.fg), static_cast<PcBackground>(c.bg));
    // A colour shows locally only on a drawn cell, so one character is sent and its cell at column
    // 1, row 1 is examined.
    out.send_char('x');
    EXPECT_EQ(line.take(), std::string(c.sent) + "x");
    const Cell& cell = console.frame().at(1, 1);
    EXPECT_EQ(cell.foreground, c.local_foreground);
    EXPECT_EQ(cell.background, c.local_background);
}

// Background codes 8 to 15 send a sequence and show locally as the code less 8: 12 sends 41 and
// draws 4, 15 sends 47 and draws 7. Foregrounds 16 and -1 send nothing. With -1 and 7 no sequence
// goes out at all, and the cell keeps the starting grey on black.
INSTANTIATE_TEST_SUITE_P(Codes, SetColorTest,
                         ::testing::Values(ColorCase{14, 8, "\x1B[1;33m\x1B[40m", 14, 0},
                                           ColorCase{7, 8, "\x1B[0;37m\x1B[40m", 7, 0},
                                           ColorCase{2, 8, "\x1B[0;32m\x1B[40m", 2, 0},
                                           ColorCase{10, 15, "\x1B[1;32m\x1B[47m", 10, 7},
                                           // No background sequence; the stored raw value shows locally.
                                           ColorCase{14, 1, "\x1B[1;33m", 14, 1},
                                           // The reset at the head of a dark colour wins locally.
                                           ColorCase{7, 1, "\x1B[0;37m", 7, 0}, ColorCase{16, 12, "\x1B[41m", 0, 4},
                                           ColorCase{-1, 7, "", 7, 0}));

TEST_F(OutputTest, SetColorLeavesTheColourStateInPcTerms) {
    out.set_color(PcColor::yellow, PcBackground::black);
    // Yellow is 14, held as colour 6 plus intensity 8; in ANSI numbering the same colour would be
    // 3. The second call shows that a dark colour takes the intensity back to 0.
    EXPECT_EQ(out.color_state().foreground, 6);
    EXPECT_EQ(out.color_state().intensity, 8);
    EXPECT_EQ(out.color_state().background, 0);
    out.set_color(PcColor::light_grey, PcBackground::black);
    EXPECT_EQ(out.color_state().foreground, 7);
    EXPECT_EQ(out.color_state().intensity, 0);
    EXPECT_EQ(out.color_state().background, 0);
}

TEST_F(OutputTest, CursorAndClearSequences) {
    // goto_xy takes the column first, while the sequence carries the row first, so (5, 19) becomes
    // 19;5.
    out.goto_xy(5, 19);
    EXPECT_EQ(line.take(), "\x1B[19;5H");
    EXPECT_EQ(console.cursor_column(), 5);
    EXPECT_EQ(console.cursor_row(), 19);
    out.clear_screen();
    EXPECT_EQ(line.take(), "\x1B[2J\x1B[H");
    out.clear_eol();
    EXPECT_EQ(line.take(), "\x1B[K");
}

struct CenteredCase {
    std::size_t length;
    const char* position;
};

class CenteredTest : public OutputTest, public ::testing::WithParamInterface<CenteredCase> {};

TEST_P(CenteredTest, StartsAtFortyLessHalfTheLength) {
    const std::string text(GetParam().length, 'a');
    out.door_printf_centered(4, "%s", text.c_str());
    EXPECT_EQ(line.take(), std::string(GetParam().position) + text);
}

// The column is 40 less half the length, rounded down: 11 gives 40 - 5 = 35, the same as 10.
// Length 130 would give -25 and is held at 0. Long text is still sent whole.
INSTANTIATE_TEST_SUITE_P(Lengths, CenteredTest,
                         ::testing::Values(CenteredCase{11, "\x1B[4;35H"}, CenteredCase{10, "\x1B[4;35H"},
                                           CenteredCase{0, "\x1B[4;40H"}, CenteredCase{80, "\x1B[4;0H"},
                                           CenteredCase{81, "\x1B[4;0H"}, CenteredCase{130, "\x1B[4;0H"}));

TEST_F(OutputTest, FormattedTextHasNoLengthLimit) {
    const std::string long_text(5000, 'z');
    out.door_printf("<%s|%d>", long_text.c_str(), -42);
    EXPECT_EQ(line.take(), "<" + long_text + "|-42>");
}

TEST_F(OutputTest, EmptyStringSendsNothingButRunsTheWatchdog) {
    out.send_string("");
    EXPECT_EQ(line.take(), "");
    EXPECT_EQ(hooks.watchdogs, 1);
}

TEST_F(OutputTest, SendCharAloneRunsNoWatchdog) {
    out.send_char('a');
    EXPECT_EQ(line.take(), "a");
    EXPECT_EQ(hooks.watchdogs, 0);
}

// A caller's line whose queue can be made to stand past its limit.
class BackloggingLine final : public RemoteLink {
public:
    // Bytes are taken even while full is true, so a byte missing from sent was held back by Output
    // after it asked backlogged().
    void send(std::uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
    bool backlogged() const override { return full; }
    bool byte_waiting() override { return false; }
    std::uint8_t receive() override { return 0; }

    std::string sent;
    bool full = false;
};

TEST_F(OutputTest, SendCharNowaitRefusesOnlyWhatABackloggedLineWouldMakeItWaitFor) {
    BackloggingLine slow;
    out.attach_line(&slow);
    EXPECT_EQ(out.send_char_nowait('a'), 0);
    // The refused 'b' is not kept for later: once the backlog clears, 'c' is the next byte sent. A
    // caller that needs the byte delivered must look at the result and send it again.
    slow.full = true;
    EXPECT_EQ(out.send_char_nowait('b'), Output::kNotAccepted);
    slow.full = false;
    EXPECT_EQ(out.send_char_nowait('c'), 0);
    EXPECT_EQ(slow.sent, "ac");
    // The console draws every byte, taken or not; and nothing waited on the watchdog.
    EXPECT_EQ(console.row_text(1).substr(0, 4), "abc ");
    EXPECT_EQ(hooks.watchdogs, 0);

    // Without a line there is nothing to wait for, so the byte counts as accepted and is only
    // drawn.
    out.attach_line(nullptr);
    EXPECT_EQ(out.send_char_nowait('d'), 0);
    EXPECT_EQ(console.row_text(1).substr(0, 4), "abcd");
}

TEST_F(OutputTest, LocalModeDrawsLocallyOnly) {
    out.attach_line(nullptr);
    out.send_string("hi");
    EXPECT_EQ(line.take(), "");
    EXPECT_EQ(console.row_text(1).substr(0, 2), "hi");
}

class ScreenFileTest : public OutputTest {
protected:
    testing::ScratchDirectory scratch;
};

TEST_F(ScreenFileTest, SendsEveryByteUnchangedEndOfFileMarkAndTrailerIncluded) {
    // The NUL is added as a one-character string, because appending the literal "\0" would add
    // nothing. The byte 0x1A is the DOS end-of-file mark, and the text after it must arrive too.
    const std::string bytes = std::string("\x1B[1;31mMenu\n\r\xC4\xC4", 13) + std::string(1, '\0') + "\x1A" + "trailer";
    out.show_ansi_file(scratch.write("MENU.ANS", bytes));
    EXPECT_EQ(line.take(), bytes);
    EXPECT_EQ(hooks.watchdogs, 1);
}

// An empty file is still a found file, so it must not get the not-found line.
TEST_F(ScreenFileTest, EmptyFileSendsNothingAndNoMessage) {
    out.show_ansi_file(scratch.write("EMPTY.ANS", ""));
    EXPECT_EQ(line.take(), "");
}

TEST_F(ScreenFileTest, LargeFileIsSentWholeWithTheWatchdogBetweenBlocks) {
    std::string bytes;
    // The pattern repeats every 251 bytes, which does not divide 4096, so a block lost, repeated
    // or swapped changes the text and fails the comparison.
    for (int i = 0; i < 100'000; ++i) bytes.push_back(static_cast<char>(i % 251));
    out.show_ansi_file(scratch.write("BIG.ANS", bytes));
    EXPECT_EQ(line.take(), bytes);
    // One after each 4 KB block, across the file's 64 KB reads: a hang-up or the time
    // limit ends the run within a block.
    EXPECT_EQ(hooks.watchdogs, (100'000 + 4095) / 4096);
}

TEST_F(ScreenFileTest, NameIsMatchedWithoutRegardToCase) {
    scratch.write("sysop.mnu", "lower-case file");
    out.show_ansi_file((scratch.path() / "SYSOP.MNU").string());
    EXPECT_EQ(line.take(), "lower-case file");
}

TEST_F(ScreenFileTest, MissingFileOrDirectoryGetsTheNotFoundLine) {
    for (const std::string name : {"NOPE.MNU", "ADIR.MNU"}) {
        // ADIR.MNU exists but is a directory, so a check for existence alone would not give the
        // expected message. Creating it again on the second pass does nothing.
        std::filesystem::create_directories(scratch.path() / "ADIR.MNU");
        const std::string path = (scratch.path() / name).string();
        out.show_ansi_file(path);
        EXPECT_EQ(line.take(), "File:  " + path + " was not found.  Please inform Sysop.\n\r");
    }
}

TEST_F(ScreenFileTest, PercentSignsInThePathAreShownNotFormatted) {
    // Were the path part of a format string, its percent sequences would be acted on; it has to be
    // passed as an argument.
    const std::string path = (scratch.path() / "%s%n%d.MNU").string();
    out.show_ansi_file(path);
    EXPECT_EQ(line.take(), "File:  " + path + " was not found.  Please inform Sysop.\n\r");
}

// Counts what it is sent and keeps none of it.
class CountingLine final : public RemoteLink {
public:
    // Single bytes go through the block version, so both ways of sending are counted in one place.
    void send(std::uint8_t byte) override { send(std::span(&byte, 1)); }
    void send(std::span<const std::uint8_t> bytes) override {
        count += bytes.size();
        for (const std::uint8_t byte : bytes) others += byte != 0 ? 1 : 0;
    }
    bool byte_waiting() override { return false; }
    std::uint8_t receive() override { return 0; }

    std::size_t count = 0;
    std::size_t others = 0;  // bytes other than NUL
};

// Gives the process's virtual memory size in kilobytes, or -1 when the status file has no such
// line. The label is 7 characters long; std::stol skips the blanks after it and stops at the unit.
long address_space_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmSize:")) return std::stol(line.substr(7));
    }
    return -1;
}

// GoogleTest runs suites whose names end in DeathTest before the others.
class ScreenFileDeathTest : public ScreenFileTest {};

TEST_F(ScreenFileDeathTest, AFileFarLargerThanTheMemoryLeftIsSentWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run inside the bounded address space";
#endif
    constexpr std::size_t kHugeBytes = std::size_t{64} << 20;
    // Sparse, so it takes no disk: NULs, four times the memory the child below may add.
    const std::string huge = scratch.write("HUGE.ANS", "");
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kHugeBytes)), 0);
    // EXPECT_EXIT runs this in a child process, so the lowered limit and the _Exit calls do not
    // touch the test run itself. Exit code 2 means the bound could not be set up, 1 that the wrong
    // bytes came, and 0 that all 67,108,864 arrived as NULs.
    auto show_with_memory_bound = [&] {
        // A line that stored what it got would need 64 MB itself and break the bound.
        CountingLine counting;
        out.attach_line(&counting);
        const long used_kb = address_space_kb();
        if (used_kb < 0) std::_Exit(2);
        // Kilobytes become bytes by the shift of 10, and 16 MB is added on top of what is already
        // in use. Reading the 64 MB file into memory whole cannot fit in that.
        const rlim_t bound = (static_cast<rlim_t>(used_kb) << 10) + (kHugeBytes / 4);
        const rlimit limit{bound, bound};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        out.show_ansi_file(huge);
        std::_Exit(counting.count == kHugeBytes && counting.others == 0 ? 0 : 1);
    };
    EXPECT_EXIT(show_with_memory_bound(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace plebix
