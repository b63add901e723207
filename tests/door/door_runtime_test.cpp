#include "door/door_runtime.hpp"

#include <gtest/gtest.h>

#include "support/door_harness.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

TEST(DoorStorageHooks, TheWaitingMessageGoesToTheCallerAndTheConsoleBeforeTheWait) {
    DoorHarness door;
    StorageHooks& hooks = door.runtime;
    const int shows = door.device.shows;
    hooks.waiting_for_file("VOTES.DAT");
    EXPECT_EQ(door.line.take(), "\n\rWaiting for file access.\n\r");
    EXPECT_GT(door.device.shows, shows);
    EXPECT_EQ(door.device.last_shown, door.runtime.console.frame());
}

TEST(DoorStorageHooks, EveryCheckOfTheWaitLooksAtSignalsCarrierAndTime) {
    DoorHarness door;
    StorageHooks& hooks = door.runtime;
    hooks.still_waiting();
    EXPECT_TRUE(door.device.sleeps.empty()) << "the wait itself blocks in the kernel";

    door.device.terminated = true;
    EXPECT_THROW(hooks.still_waiting(), EndOfRun);

    DoorHarness timed;
    timed.runtime.info.time_check = true;
    timed.runtime.info.status_line = true;
    timed.runtime.info.end_time = timed.clock.now_seconds();
    try {
        static_cast<StorageHooks&>(timed.runtime).still_waiting();
        ADD_FAILURE() << "the time limit did not end the wait";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.exit_code, 0);
    }
    EXPECT_NE(timed.line.take().find("Sorry Your Time is Up!"), std::string::npos);
}

}  // namespace
}  // namespace plebix::testing
