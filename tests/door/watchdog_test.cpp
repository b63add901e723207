// The watchdog of a remote run: the caller's time and the status-line clock, the
// sysop's time keys, and the two ends of the run from inside.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_runtime.hpp"
#include "door/door_startup.hpp"
#include "door/load_dropfile.hpp"
#include "support/door_harness.hpp"
#include "support/fake_line.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

// A caller on a line with a status line and the given seconds left, started as the door
// starts.
class RemoteRun : public ::testing::Test {
protected:
    // Everything in info is set before door_init(), which already draws the status line and tests
    // the limits. The output of the start is then thrown away, so a test sees only what it caused
    // itself. With no seconds left door_init() throws, so a test of that case cannot go through
    // here.
    void start(std::int64_t seconds_left) {
        DoorInfo& info = runtime.info;
        info.title = "Plebix - V1.0";
        info.node = 2;
        info.caller_first_name = "JOHN";
        info.caller_last_name = "SMITH";
        info.speed = 2400;
        info.carrier_check = info.time_check = info.status_line = true;
        info.end_time = clock.now_seconds() + seconds_left;
        door_init(runtime, platform);
        line().take();
    }

    // The exit code the action ends the run with.
    template <typename Action>
    int exit_code_of(Action action) {
        // A run ends by an EndOfRun exception, which is caught here in place of the program's end.
        // Other exceptions, such as ScriptExhausted, pass through and fail the test; -1 matches
        // neither of the codes the tests expect, 0 and 1.
        try {
            action();
        } catch (const EndOfRun& end) {
            return end.exit_code;
        }
        ADD_FAILURE() << "the run went on";
        return -1;
    }

    FakeCallerLine& line() { return platform.line; }
    // The clock is the eight characters HH:MM:SS in columns 65 to 72 of the status line; substr()
    // counts from 0, rows from 1.
    std::string clock_text() const { return runtime.console.row_text(25).substr(64, 8); }

    // The runtime is built from the platform's device and the clock, so both are declared before
    // it and outlive it.
    FakeClock clock;
    ScriptedPlatform platform;
    DoorRuntime runtime{platform.device, clock};
};

TEST_F(RemoteRun, TheClockIsDrawnByTheFirstOutputAndRedrawnOncePerSecond) {
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    start(3725);
    EXPECT_EQ(clock_text(), "01:02:05");
    clock.advance(1);
    EXPECT_EQ(clock_text(), "01:02:05");  // nothing has checked the time yet
    // Output checks the time on its way, which is what redraws the clock here.
    runtime.out.send_string("x");
    EXPECT_EQ(clock_text(), "01:02:04");
    EXPECT_EQ(runtime.info.last_clock_second, clock.now_seconds());
}

TEST_F(RemoteRun, AnIdleWaitEndsAsTheNextSecondBeginsSoTheClockSkipsNone) {
    start(3725);
    platform.device.type("x");  // a key to come, so the scripted waits may end
    // Moves into the middle of a second, so the next wait may last only for the rest of it. A full
    // second's wait from here would end 300 ms late, and such delays would add up until the
    // display jumped over a second.
    clock.advance_ms(300);
    runtime.release_timeslice();
    clock.advance_ms(platform.device.wait_timeouts.back());
    runtime.check_time();
    EXPECT_EQ(clock_text(), "01:02:04");
    runtime.release_timeslice();
    // The first wait ended on the boundary, so this one is a whole second long.
    EXPECT_EQ(platform.device.wait_timeouts.back(), 1000);
    clock.advance_ms(platform.device.wait_timeouts.back());
    runtime.check_time();
    EXPECT_EQ(clock_text(), "01:02:03");
}

// With one second left the run goes on; with none left it ends, without a further second of grace.
TEST_F(RemoteRun, TheTimeIsUpWhenTheClockReachesTheEndExactly) {
    start(2);
    clock.advance(1);
    runtime.check_time();
    EXPECT_EQ(clock_text(), "00:00:01");
    clock.advance(1);
    // Empties the line, so that the comparison below sees the bytes of the ending and no clock or
    // status output from before.
    line().take();
    EXPECT_EQ(exit_code_of([&] { runtime.check_time(); }), 0);
    // The screen is cleared in plain colours, then the notice is set in yellow on row 13. Its 22
    // characters start at column 30, which leaves 29 columns on either side.
    EXPECT_EQ(line().take(), "\x1B[0;37m\x1B[2J\x1B[H\x1B[1;33m\x1B[13;30HSorry Your Time is Up!\x1B[1;37m");
    EXPECT_TRUE(line().deinitialised);
    // Off from the ending onwards, so output written after it does not run into the expired limit
    // again.
    EXPECT_FALSE(runtime.info.time_check);
    EXPECT_EQ(runtime.console.row_text(13), std::string(80, ' '));  // the door's end cleared it
    EXPECT_EQ(runtime.console.row_text(25), std::string(80, ' '));
}

TEST_F(RemoteRun, NoMinutesLeftEndsTheRunAtTheFirstOutput) {
    runtime.info.carrier_check = runtime.info.time_check = runtime.info.status_line = true;
    // An end time equal to now is already no time left. door_init() itself throws, hence the call
    // within exit_code_of().
    runtime.info.end_time = clock.now_seconds();
    EXPECT_EQ(exit_code_of([&] { door_init(runtime, platform); }), 0);
    EXPECT_NE(line().take().find("Sorry Your Time is Up!"), std::string::npos);
    // Not even the start-up pause: only the two seconds that keep the notice readable.
    EXPECT_EQ(platform.device.sleeps, std::vector<int>(8, 250));
}

// A package that redraws its own screen the moment the door ends would wipe the notice
// unread; a caller who hung up is not waited for.
TEST_F(RemoteRun, TheLastNoticeStaysTwoSecondsUnlessTheCallerHangsUp) {
    start(60);
    // Drops the pauses of the start, so that only those of the ending are counted.
    platform.device.sleeps.clear();
    clock.advance(60);
    EXPECT_EQ(exit_code_of([&] { runtime.check_time(); }), 0);
    // Eight sleeps of 250 ms make the two seconds. The round brackets matter: braces would build a
    // vector of the two numbers 8 and 250.
    EXPECT_EQ(platform.device.sleeps, std::vector<int>(8, 250));

    FakeClock other_clock;
    ScriptedPlatform gone;
    DoorRuntime other{gone.device, other_clock};
    other.info.carrier_check = other.info.time_check = other.info.status_line = true;
    other.info.end_time = other_clock.now_seconds() + 60;
    door_init(other, gone);
    gone.device.sleeps.clear();
    other_clock.advance(60);
    // The line has lost its carrier, but with the check off below, the time limit and not the
    // hang-up ends this run. The pause looks at the line itself and so is left out entirely.
    gone.line.carrier = false;
    other.info.carrier_check = false;  // the notice is under way when the caller goes
    EXPECT_THROW(other.check_time(), EndOfRun);
    EXPECT_EQ(gone.device.sleeps, std::vector<int>{});
}

TEST_F(RemoteRun, SysopTimeKeysMoveTheEndByFiveMinutesShowItAtOnceAndTypeNothing) {
    start(600);
    // Alt-F6 is queued ahead of 'a', so one get_key() call handles the time key and then returns
    // the letter. The end moves from 600 to 900 seconds away.
    platform.device.type_extended(kAltF6ScanCode);
    platform.device.type("a");
    EXPECT_EQ(runtime.in.get_key(), character_key('a'));  // the dialogue never sees Alt-F6
    EXPECT_EQ(runtime.info.end_time, clock.now_seconds() + 900);
    EXPECT_EQ(clock_text(), "00:15:00");  // in the same second

    // Twice five minutes less: 900 - 600 leaves 300 seconds. The clock has not advanced in this
    // test, so the display must be redrawn because the end moved, not because a second passed.
    platform.device.type_extended(kAltF5ScanCode);
    platform.device.type_extended(kAltF5ScanCode);
    line().incoming = "b";
    EXPECT_EQ(runtime.in.get_key(), character_key('b'));
    EXPECT_EQ(runtime.info.end_time, clock.now_seconds() + 300);
    EXPECT_EQ(clock_text(), "00:05:00");
}

// 240 - 300 puts the end a minute into the past, and the same get_key() call that takes the key
// ends the run.
TEST_F(RemoteRun, TakingFiveMinutesFromFewerEndsTheRunAtOnce) {
    start(240);
    platform.device.type_extended(kAltF5ScanCode);
    EXPECT_EQ(exit_code_of([&] { runtime.in.get_key(); }), 0);
    EXPECT_NE(line().take().find("Sorry Your Time is Up!"), std::string::npos);
}

TEST_F(RemoteRun, CarrierLossWritesNoCarrierOnTheConsoleAloneAndEndsWith1) {
    start(600);
    runtime.out.send_string("before");
    line().carrier = false;
    // The text is handed to the line before the carrier is tested, which is why "after" is still
    // among the bytes below. A lost carrier ends with 1, a limit that ran out with 0.
    EXPECT_EQ(exit_code_of([&] { runtime.out.send_string("after"); }), 1);
    line().flush_within(0);
    EXPECT_EQ(line().take(), "beforeafter");  // what was already on its way, nothing more
    EXPECT_TRUE(line().deinitialised);
    // Offset 29 is column 30. Unlike the time notice, this one stays on the console after the end
    // and is missing from the bytes for the caller.
    EXPECT_EQ(runtime.console.row_text(13).substr(29, 10), "NO CARRIER");
    // at() takes the column first and counts both from 1, so this is the first letter of the
    // notice: yellow (14) on blue (1).
    EXPECT_EQ(runtime.console.frame().at(30, 13).foreground, 14);
    EXPECT_EQ(runtime.console.frame().at(30, 13).background, 1);
    EXPECT_EQ(runtime.console.row_text(1), std::string(80, ' '));
    EXPECT_EQ(runtime.console.row_text(25).substr(4, 10), "JOHN SMITH");  // the status line stays
    EXPECT_EQ(runtime.out.color_state().foreground, 15);
}

TEST_F(RemoteRun, AHangUpEndsEveryKeyWaitEvenThoseThatOnlyWatchTheTime) {
    start(600);
    line().carrier = false;
    EXPECT_EQ(exit_code_of([&] { runtime.in.yes_no(); }), 1);
}

TEST_F(RemoteRun, ATerminationSignalEndsTheRunAsAHangUpDoes) {
    start(600);
    // The signal shows as a flag of the device while the line's carrier is still up; exit code and
    // console notice are nevertheless those of a hang-up.
    platform.device.terminated = true;
    EXPECT_EQ(exit_code_of([&] { runtime.in.get_key(); }), 1);
    EXPECT_EQ(runtime.console.row_text(13).substr(29, 10), "NO CARRIER");
}

TEST_F(RemoteRun, BytesForTheCallerGoOutBeforeEveryWait) {
    start(600);
    runtime.out.send_string("prompt: ");
    // Output is collected and not sent byte by byte; it leaves when the door is about to wait.
    EXPECT_EQ(line().sent, "");
    line().incoming = "y";
    // The caller typed a small 'y'; the answer comes back as a capital.
    EXPECT_EQ(runtime.in.yes_no(), 'Y');  // a byte was there: no wait, nothing flushed yet
    runtime.delay_ms(5);
    EXPECT_EQ(line().take(), "prompt: ");
}

// The caller's bytes are set first, yet 'L' is returned first, as the local keyboard is asked
// before the line. The three bytes ESC [ A then become the single up-arrow key, extended code 72,
// and 0x7F stays a key of its own.
TEST_F(RemoteRun, CallersSequencesArriveAsOneKeyAndLocalKeysComeFirst) {
    start(600);
    line().incoming = "\x1B[A\x7F";
    platform.device.type("L");
    EXPECT_EQ(runtime.in.get_key(), character_key('L'));
    EXPECT_EQ(runtime.in.get_key(), extended_key(72));
    EXPECT_EQ(runtime.in.get_key(), character_key(0x7F));
}

// A lone ESC may be the start of a sequence, so it is held back and no key is reported. Only when
// the timeout has passed with nothing following does it count as the Escape key.
TEST_F(RemoteRun, TheIdleWaitEndsWhenTheCallersEscapeIsDue) {
    start(600);
    line().incoming = "\x1B";
    EXPECT_FALSE(runtime.in.key_waiting());
    clock.advance_ms(KeyDecoder::kCallerEscapeTimeoutMs - 100);
    platform.device.type("k");  // something to wake the scripted wait
    runtime.release_timeslice();
    // With the timeout less 100 ms gone, 100 ms are left, and the wait must be cut to that; a
    // longer one would deliver the Escape late.
    EXPECT_EQ(platform.device.wait_timeouts.back(), 100);
    EXPECT_EQ(runtime.in.local_wait_key(), character_key('k'));
    // Taking the local 'k' must neither release the caller's ESC early nor lose it.
    EXPECT_FALSE(runtime.in.key_waiting());
    clock.advance_ms(100);
    EXPECT_EQ(runtime.in.get_key(), character_key(kEscape));
}

// ---- the stages on the caller's line

TEST_F(RemoteRun, AnAutomaticCharsetIsAskedBeforeTheFirstScreenAndUsedFromThenOn) {
    runtime.info.charset = CallerCharset::automatic;
    // The answer is queued before the start, because door_init() asks the question and reads the
    // reply. It reports column 2: the two bytes of the probe character took up one cell, which
    // means a terminal that reads UTF-8.
    line().incoming = "\x1B[1;2R";
    start(600);
    const Frame& frame = runtime.console.frame();
    // frame is a reference to the live picture, so the position is copied before the character
    // moves the cursor on.
    const int column = frame.cursor_column;
    const int row = frame.cursor_row;
    runtime.out.send_char(0xB0);
    line().flush_within(0);
    // Byte 0xB0 is the light shade block in CP437 and leaves for this caller as the UTF-8 form of
    // U+2591.
    EXPECT_EQ(line().take(), "\u2591");
    EXPECT_EQ(frame.at(column, row).glyph, 0xB0) << "the console keeps CP437";
}

// start() would throw away the very bytes tested here, so the set-up is written out. The probe
// goes out at the left edge, followed by the request for the cursor position; CR and
// erase-to-end-of-line then wipe it before the screen is cleared. Column 3 in the reply means that
// each of the two bytes took a cell of its own.
TEST_F(RemoteRun, TheQuestionGoesOutAheadOfTheClearedScreen) {
    runtime.info.charset = CallerCharset::automatic;
    runtime.info.carrier_check = runtime.info.time_check = runtime.info.status_line = true;
    runtime.info.end_time = clock.now_seconds() + 600;
    line().incoming = "\x1B[1;3R";
    door_init(runtime, platform);
    EXPECT_TRUE(line().take().starts_with("\r\xC3\xA9\x1B[6n\r\x1B[K\x1B[2J\x1B[H"));
}

// ---- the console

// Nobody sees a headless console: no frame is built for it, while the model is kept (a
// run's last screen, the chat's picture).
TEST_F(RemoteRun, AHeadlessRunShowsNoFrameButKeepsTheConsoleModel) {
    // Set before the start, which would otherwise be free to show a frame already.
    platform.device.terminal = false;
    start(3600);
    platform.device.type("x");
    // Output, the watchdog and the idle wait are each gone through once, so a frame shown by one
    // of them would be counted.
    runtime.out.send_string("\x1B[5;1Hdrawn");
    runtime.door_watchdog();
    runtime.release_timeslice();
    EXPECT_EQ(platform.device.shows, 0);
    EXPECT_EQ(platform.device.last_shown, Frame{});
    EXPECT_EQ(runtime.console.row_text(5).substr(0, 5), "drawn");
}

// ---- the inactivity limit

constexpr int kIdleMinutes = 10;
constexpr std::int64_t kIdleSeconds = kIdleMinutes * 60;

TEST_F(RemoteRun, NoKeyForTheIdleLimitEndsTheRunWithItsOwnNotice) {
    runtime.info.idle_minutes = kIdleMinutes;
    // An hour of call time keeps the time limit out of the way of the ten idle minutes.
    start(3600);
    clock.advance(kIdleSeconds - 1);
    // At 599 seconds the run must still go on; one second later it ends.
    runtime.check_time();
    line().take();  // the warning a minute before
    clock.advance(1);
    EXPECT_EQ(exit_code_of([&] { runtime.in.get_key(); }), 0);
    EXPECT_EQ(line().take(), "\x1B[0;37m\x1B[2J\x1B[H\x1B[1;33m\x1B[13;30HNo key for 10 minutes - Goodbye!\x1B[1;37m");
    EXPECT_TRUE(line().deinitialised);
}

// Each key comes at 599 seconds, one before the limit, so a key that did not restart the count
// would let the run end at the next step. The steps add up to 2397 seconds, well within the hour.
TEST_F(RemoteRun, AKeyFromTheCallerOrTheSysopStartsTheIdleLimitAgain) {
    runtime.info.idle_minutes = kIdleMinutes;
    start(3600);
    clock.advance(kIdleSeconds - 1);
    line().incoming = "x";
    EXPECT_EQ(runtime.in.get_key(), character_key('x'));
    clock.advance(kIdleSeconds - 1);
    platform.device.type("a");
    EXPECT_EQ(runtime.in.get_key(), character_key('a'));
    clock.advance(kIdleSeconds - 1);
    // The sysop's key alone: it is used up, and the wait for the next key goes on.
    platform.device.type_extended(kAltF6ScanCode);
    // Alt-F6 is not handed to the dialogue, so get_key() waits on until the script has nothing
    // left and throws. The following 599 seconds pass without an end, which shows that the key
    // counted all the same.
    EXPECT_THROW(runtime.in.get_key(), ScriptExhausted);
    clock.advance(kIdleSeconds - 1);
    runtime.check_time();
    clock.advance(1);
    EXPECT_EQ(exit_code_of([&] { runtime.check_time(); }), 0);
}

TEST_F(RemoteRun, TelnetCommandsAreNoKeysForTheIdleLimit) {
    runtime.info.idle_minutes = 1;
    runtime.info.telnet_line = true;
    start(3600);
    clock.advance(59);
    line().incoming = "\xff\xf1";  // a client's keep-alive NOP
    // Asking for a key is what reads the two command bytes. Were they taken for a key at second
    // 59, the limit would start again and the check a second later would not end the run.
    EXPECT_FALSE(runtime.in.key_waiting());
    clock.advance(1);
    EXPECT_EQ(exit_code_of([&] { runtime.check_time(); }), 0);
    EXPECT_NE(line().take().find("No key for 1 minute - Goodbye!"), std::string::npos);
}

TEST_F(RemoteRun, AnIdleLimitOf0NeverEndsTheRun) {
    runtime.info.idle_minutes = 0;
    // Two days of call time, so that a whole day without a key passes before the time limit comes
    // near. The 24 hours left are shown as 24:00:00 and do not wrap to zero.
    start(48 * 3600);
    clock.advance(24 * 3600);
    runtime.check_time();
    EXPECT_EQ(clock_text(), "24:00:00");
}

// A drop file that names port 0 (COM0): a local run, but with the status line, its clock
// and the time limit the drop file gives, and no carrier to test.
class Com0Run : public ::testing::Test {
protected:
    // The minutes form the last line of the drop file, and load_dropfile() sets the end of the
    // call from them and the clock. It has to run before door_init(), which works from the info it
    // fills in.
    void start(int minutes) {
        scratch.write("DORINFO1.DEF",
                      "Test BBS\r\nJane\r\nOperator\r\nCOM0\r\n0 BAUD\r\n0\r\nJOHN\r\nDOE\r\n"
                      "Springfield\r\n1\r\n50\r\n" +
                          std::to_string(minutes) + "\r\n");
        runtime.info.title = "Plebix - V1.0";
        load_dropfile(runtime.info, 0, 1, scratch.path().string(), clock);
        door_init(runtime, platform);
    }

    std::string clock_text() const { return runtime.console.row_text(25).substr(64, 8); }

    ScratchDirectory scratch;
    FakeClock clock;
    ScriptedPlatform platform;
    DoorRuntime runtime{platform.device, clock};
};

TEST_F(Com0Run, KeepsTheStatusLineAndItsClockAndOpensNoLine) {
    // Two minutes in the file are the 00:02:00 on the clock below.
    start(2);
    EXPECT_TRUE(runtime.info.local_mode);
    EXPECT_EQ(platform.line_openings, 0);
    EXPECT_EQ(runtime.line(), nullptr);  // no line, so no carrier to lose
    EXPECT_NE(runtime.console.row_text(25).find("JOHN DOE"), std::string::npos);
    EXPECT_EQ(clock_text(), "00:02:00");
    clock.advance(1);
    runtime.out.send_string("x");
    EXPECT_EQ(clock_text(), "00:01:59");
}

TEST_F(Com0Run, TimeUpEndsTheRunAndLeavesTheNoticeReadableOnTheConsole) {
    start(1);
    clock.advance(60);
    // Caught by hand, as exit_code_of() belongs to the other fixture.
    try {
        runtime.check_time();
        ADD_FAILURE() << "the run went on";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.exit_code, 0);
    }
    // After a remote run row 13 is cleared at the end; here the console is the only place where
    // the notice can be read, so it stays.
    EXPECT_EQ(runtime.console.row_text(13).substr(29, 22), "Sorry Your Time is Up!");
}

// ---- the warning a minute before a limit ends the call

constexpr const char* kTimeWarning = "Your time is nearly up: one minute left.";
constexpr const char* kIdleWarning = "Still there? Press a key within a minute, or the call ends.";

TEST_F(RemoteRun, AMinuteBeforeTheTimeIsUpOneLineSaysSoAndThePromptStandsAgainBelowIt) {
    start(600);
    // Below the kit's two banner rows.
    runtime.out.send_string("\n\rMenu Command : ab");
    // 539 of 600 seconds leave 61, one too many for the warning; the next second brings it to
    // exactly 60.
    clock.advance(600 - 61);
    runtime.check_time();
    EXPECT_EQ(line().take().find(kTimeWarning), std::string::npos);
    clock.advance(1);
    runtime.check_time();
    const std::string sent = line().take();
    EXPECT_NE(sent.find(kTimeWarning), std::string::npos) << sent;
    // The warning takes a row of its own below the prompt, and the prompt is written again with
    // what had been typed so far, so the old row stays untouched.
    EXPECT_TRUE(runtime.console.row_text(4).starts_with("Menu Command : ab ")) << "left as it was";
    EXPECT_TRUE(runtime.console.row_text(5).starts_with(kTimeWarning)) << runtime.console.row_text(5);
    EXPECT_TRUE(runtime.console.row_text(6).starts_with("Menu Command : ab ")) << runtime.console.row_text(6);
    // "Menu Command : ab" is 17 characters long, so typing goes on in column 18.
    EXPECT_EQ(runtime.console.cursor_column(), 18);
    EXPECT_EQ(runtime.console.cursor_row(), 6);
    // What the caller's terminal shows is what the console shows.
    EXPECT_NE(sent.find("Menu Command : ab"), std::string::npos) << sent;

    clock.advance(1);
    runtime.check_time();
    EXPECT_EQ(line().take().find(kTimeWarning), std::string::npos) << "once only";
}

TEST_F(RemoteRun, TimeGivenBackMakesTheWarningDueAgain) {
    start(120);
    clock.advance(60);
    // 60 of 120 seconds are left, so the first warning is due.
    runtime.check_time();
    EXPECT_NE(line().take().find(kTimeWarning), std::string::npos);
    // Alt-F6 makes it 360 seconds, and 300 later there are 60 again. The 'x' is there only to let
    // get_key() return.
    platform.device.type_extended(kAltF6ScanCode);
    platform.device.type("x");
    runtime.in.get_key();
    clock.advance(300);
    runtime.check_time();
    EXPECT_NE(line().take().find(kTimeWarning), std::string::npos);
}

TEST_F(RemoteRun, AMinuteBeforeTheIdleLimitOneLineAsksWhetherTheCallerIsThere) {
    runtime.info.idle_minutes = kIdleMinutes;
    start(3600);
    // 539 idle seconds are still a second short of the last minute, as with the time limit above.
    clock.advance(kIdleSeconds - 61);
    runtime.check_time();
    EXPECT_EQ(line().take().find(kIdleWarning), std::string::npos);
    clock.advance(1);
    runtime.check_time();
    EXPECT_NE(line().take().find(kIdleWarning), std::string::npos);
    // A key starts the limit again, and with it the warning.
    line().incoming = "x";
    EXPECT_EQ(runtime.in.get_key(), character_key('x'));
    // Counted from the key, 540 seconds leave the last minute of the limit again.
    clock.advance(kIdleSeconds - 60);
    runtime.check_time();
    EXPECT_NE(line().take().find(kIdleWarning), std::string::npos);
}

// The door log's end line says which of them it was.
TEST(RemoteRunEnd, EachEndFromInsideSaysWhyForTheLog) {
    struct Case {
        const char* why;
        int idle_minutes;
        // A plain function pointer is enough, because the lambdas in the table capture nothing and
        // get clock and platform as arguments.
        void (*bring_about)(FakeClock& clock, ScriptedPlatform& platform);
    };
    // Each entry must reach its own end first. Time up moves the clock by 3600 seconds, which
    // would also exceed an idle limit of ten minutes, so that limit is 0 there. The idle entry
    // moves it by 600 only, and the last two leave the clock alone.
    const Case cases[] = {
        {"time up", 0, [](FakeClock& clock, ScriptedPlatform&) { clock.advance(3600); }},
        {"idle limit", kIdleMinutes, [](FakeClock& clock, ScriptedPlatform&) { clock.advance(kIdleSeconds); }},
        {"carrier lost", kIdleMinutes, [](FakeClock&, ScriptedPlatform& platform) { platform.line.carrier = false; }},
        {"signal", kIdleMinutes, [](FakeClock&, ScriptedPlatform& platform) { platform.device.terminated = true; }},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        ScriptedPlatform platform;
        DoorRuntime runtime{platform.device, clock};
        runtime.info.carrier_check = runtime.info.time_check = runtime.info.status_line = true;
        runtime.info.end_time = clock.now_seconds() + 3600;
        runtime.info.idle_minutes = c.idle_minutes;
        door_init(runtime, platform);
        c.bring_about(clock, platform);
        try {
            // One pass of the watchdog must find the cause, without any output or wait for a key.
            runtime.door_watchdog();
            ADD_FAILURE() << c.why << ": the run went on";
        } catch (const EndOfRun& end) {
            EXPECT_EQ(end.reason, c.why);
        }
    }
}

TEST_F(RemoteRun, TheDriversWatchdogTurnsTheCarrierCheckOffAndOnAgain) {
    start(600);
    // While the check is off a lost carrier goes unnoticed; it is not remembered either way, but
    // found by the first pass after the check is on again.
    runtime.fossil_watchdog_off();
    line().carrier = false;
    runtime.door_watchdog();  // the run goes on
    runtime.fossil_watchdog_on();
    EXPECT_EQ(exit_code_of([&] { runtime.door_watchdog(); }), 1);
}

TEST(LocalRunWatchdog, NeitherCarrierNorTimeNorIdlenessIsTestedAfterTheLocalDefaults) {
    FakeClock clock;
    ScriptedPlatform platform;
    DoorRuntime runtime{platform.device, clock};
    // Each reason to end is then brought about on purpose: an idle limit of one minute, a line
    // without carrier, and a day gone by. An EndOfRun from the output or the check would leave the
    // test uncaught and fail it.
    local_defaults(runtime.info, clock);
    runtime.info.idle_minutes = 1;
    runtime.attach_line(platform.line);
    platform.line.carrier = false;
    clock.advance(24 * 3600);
    runtime.out.send_string("still here");
    runtime.check_time();
    // The status line is off as well, so row 25 stays blank.
    EXPECT_EQ(runtime.console.row_text(25), std::string(80, ' '));
}

}  // namespace
}  // namespace plebix::testing
