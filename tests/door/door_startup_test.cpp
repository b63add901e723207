/*
 * Runs door_init and door_exit against a scripted platform and a fake clock, then compares what
 * reached the caller's line, the local console and the list of pauses. A test shapes the fakes and
 * the runtime's settings first, calls the startup code, and inspects the same objects afterwards.
 * A remote run gets a line and a status line on row 25 below the door's text window; a local run
 * gets neither.
 */
#include "door/door_startup.hpp"

#include <gtest/gtest.h>

#include "door/door_runtime.hpp"
#include "door/load_dropfile.hpp"
#include "support/case_name.hpp"
#include "support/fake_line.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

class DoorStartup : public ::testing::Test {
protected:
    // Fills in by hand what a drop file would supply. The end time lies 600 seconds after the fake
    // clock's now, which the status line shows as 00:10:00. local_mode keeps its default, so the
    // run counts as remote.
    void make_remote() {
        runtime.info.title = "Plebix - V1.0";
        runtime.info.node = 3;
        runtime.info.speed = 2400;
        runtime.info.carrier_check = runtime.info.time_check = runtime.info.status_line = true;
        runtime.info.end_time = clock.now_seconds() + 600;
    }

    FakeClock clock;
    ScriptedPlatform platform;
    // Must stay below clock and platform: members are built in the order they are declared, and
    // the runtime takes both in its constructor.
    DoorRuntime runtime{platform.device, clock};
};

TEST_F(DoorStartup, ARemoteCallerGetsTheLineAtTheDropFilesSpeedThenACleanScreen) {
    make_remote();
    runtime.show_kit_banner = false;
    door_init(runtime, platform);
    EXPECT_EQ(platform.line.parameters, std::vector<std::uint8_t>{0xA3});
    EXPECT_EQ(platform.line.take(), "\x1B[2J\x1B[H\x1B[0;37m\x1B[40m");  // flushed before the pause
    EXPECT_EQ(platform.device.sleeps, std::vector<int>{1000});
    EXPECT_EQ(runtime.console.row_text(25).substr(28, 22), "Plebix - V1.0 - Node 3");
    EXPECT_EQ(runtime.console.row_text(25).substr(64, 8), "00:10:00");
    // The door's output keeps to rows 1-24.
    runtime.out.goto_xy(1, 24);
    // Two line feeds from row 24 would run onto row 25 and scroll the status line up if the window
    // covered the whole screen.
    runtime.out.send_string("\n\r\n\r");
    EXPECT_EQ(runtime.console.row_text(25).substr(28, 22), "Plebix - V1.0 - Node 3");
}

TEST_F(DoorStartup, TheKitsBannerGoesToBothScreensAfterTheClearedScreen) {
    make_remote();
    door_init(runtime, platform);
    EXPECT_EQ(platform.line.take(),
              "\x1B[2J\x1B[H\x1B[0;37m\x1B[40mPlebix door runtime\n\rLocal and remote callers alike\n\r");
    EXPECT_EQ(runtime.console.row_text(1).substr(0, 20), "Plebix door runtime ");
    EXPECT_EQ(runtime.console.row_text(2).substr(0, 31), "Local and remote callers alike ");
    EXPECT_EQ(platform.device.sleeps, std::vector<int>{1000});
}

struct MultitaskerCase {
    const char* name;
    MultitaskerProbes probes;
    std::string message;  // the console's first row
};

class DoorStartupMultitasker : public DoorStartup, public ::testing::WithParamInterface<MultitaskerCase> {};

TEST_P(DoorStartupMultitasker, NamesAFoundMultitaskerOnTheConsoleAlone) {
    make_remote();
    runtime.show_kit_banner = false;
    platform.probes = GetParam().probes;
    door_init(runtime, platform);
    EXPECT_EQ(platform.line.take(), "\x1B[2J\x1B[H\x1B[0;37m\x1B[40m");
    const std::string& message = GetParam().message;
    // The row is compared at its full 80 columns: the 27 characters of the DesqView message are
    // followed by 53 spaces, and an empty message expects a blank row.
    EXPECT_EQ(runtime.console.row_text(1), message + std::string(80 - message.size(), ' '));
    EXPECT_EQ(runtime.console.row_text(2), std::string(80, ' '));
    EXPECT_EQ(platform.device.sleeps, std::vector<int>{1000});  // found or not
}

using Version = MultitaskerProbes::DosVersion;

// In the OS/2 cases the first two probes name nothing, so the version pair decides: 20 and 0 give
// 2.0, 20 and 30 give 2.1 or higher.
INSTANTIATE_TEST_SUITE_P(
    Probes, DoorStartupMultitasker,
    ::testing::Values(
        MultitaskerCase{"NoneAsOnLinux", {}, ""},
        MultitaskerCase{"Desqview", {0x02, std::nullopt, std::nullopt}, "Multitasker found: DesqView"},
        MultitaskerCase{"Windows", {0xFF, 0x03, std::nullopt}, "Multitasker found: Windows 3.x (enhanced)"},
        MultitaskerCase{"Os2Point0", {0xFF, 0x00, Version{20, 0}}, "Multitasker found: OS/2 2.0"},
        MultitaskerCase{"Os2Point1", {0xFF, 0x00, Version{20, 30}}, "Multitasker found: OS/2 2.1 or higher"}),
    CaseName{});

TEST_F(DoorStartup, ALineThatCannotBeOpenedEndsTheRunBeforeAnythingIsShown) {
    make_remote();
    platform.line_available = false;
    ::testing::internal::CaptureStdout();
    try {
        door_init(runtime, platform);
        ADD_FAILURE() << "the run went on without its line";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.exit_code, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fossil driver is not loaded.\n");
    EXPECT_EQ(runtime.console.frame(), Frame{});
    EXPECT_TRUE(platform.device.sleeps.empty());
}

TEST_F(DoorStartup, LocalModeOpensNoLineAndDrawsNoStatusLine) {
    local_defaults(runtime.info, clock);
    runtime.show_kit_banner = false;
    // Old text is put on the screen first, so that a blank row 1 proves a clear and not just an
    // untouched console.
    runtime.console.write_text("old");
    door_init(runtime, platform);
    EXPECT_EQ(platform.line_openings, 0);
    EXPECT_EQ(runtime.console.row_text(1).substr(0, 3), "   ");
    EXPECT_EQ(runtime.console.row_text(25), std::string(80, ' '));
    EXPECT_EQ(platform.device.sleeps, std::vector<int>{1000});
}

TEST_F(DoorStartup, ExitHandsTheLineBackAndClearsTheWholeLocalScreen) {
    make_remote();
    door_init(runtime, platform);
    // The test does no flush of its own, so these words must still reach the line during the exit.
    runtime.out.send_string("last words");
    door_exit(runtime);
    EXPECT_TRUE(platform.line.deinitialised);
    EXPECT_NE(platform.line.take().find("last words"), std::string::npos);
    EXPECT_EQ(runtime.console.row_text(25), std::string(80, ' '));
    runtime.console.move_cursor(1, 25);  // the whole screen is the window again
    EXPECT_EQ(runtime.console.cursor_row(), 25);
}

}  // namespace
}  // namespace plebix::testing
