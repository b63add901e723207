/*
 * Checks how a wait for a locked vote file reaches the door: a message when it starts, and checks
 * during it that end the run by throwing EndOfRun. Two tests call the hooks directly on a
 * DoorHarness. The last one holds a real lock on VOTES.DAT and lets a VoteStore run into it, with
 * a clock that reaches the time limit only after the wait has begun.
 */
#include "door/door_runtime.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "store/records.hpp"

#include "support/door_harness.hpp"
#include "util/end_of_run.hpp"
#include "util/unique_fd.hpp"

namespace plebix::testing {
namespace {

TEST(DoorStorageHooks, TheWaitingMessageGoesToTheCallerAndTheConsoleBeforeTheWait) {
    DoorHarness door;
    StorageHooks& hooks = door.runtime;
    // Taken before the call, so that screens shown while the harness was set up do not count.
    const int shows = door.device.shows;
    hooks.waiting_for_file("VOTES.DAT");
    EXPECT_EQ(door.line.take(), "\n\rWaiting for file access.\n\r");
    EXPECT_GT(door.device.shows, shows);
    // The frame last shown must equal the console's present one, so the message is not left
    // undrawn during the wait.
    EXPECT_EQ(door.device.last_shown, door.runtime.console.frame());
}

TEST(DoorStorageHooks, EveryCheckOfTheWaitLooksAtSignalsCarrierAndTime) {
    DoorHarness door;
    StorageHooks& hooks = door.runtime;
    hooks.still_waiting();
    EXPECT_TRUE(door.device.sleeps.empty()) << "the wait itself blocks in the kernel";

    door.device.terminated = true;
    EXPECT_THROW(hooks.still_waiting(), EndOfRun);

    // A new harness, because the first still has its termination flag set and would end the run
    // for that reason.
    DoorHarness timed;
    timed.runtime.info.time_check = true;
    timed.runtime.info.status_line = true;
    // The end time equals the present second, so the time is up when the limit is reached, not
    // only once it is passed.
    timed.runtime.info.end_time = timed.clock.now_seconds();
    try {
        static_cast<StorageHooks&>(timed.runtime).still_waiting();
        ADD_FAILURE() << "the time limit did not end the wait";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.exit_code, 0);
    }
    EXPECT_NE(timed.line.take().find("Sorry Your Time is Up!"), std::string::npos);
}

// A clock whose one second turns a moment after it was made: long enough for the wait to
// have blocked in the kernel, so only a check from inside the wait can see the time up.
class SecondLaterClock final : public Clock {
public:
    // Returns kStart for the first 300 ms and kStart + 1 from then on. The steady clock keeps this
    // apart from changes to the system's time.
    std::int64_t now_seconds() const override {
        return std::chrono::steady_clock::now() - made_ < std::chrono::milliseconds(300) ? kStart : kStart + 1;
    }
    int milliseconds_to_next_second() const override { return 1000; }
    std::int64_t monotonic_ms() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - made_).count();
    }
    static constexpr std::int64_t kStart = 1'700'000'000;

private:
    std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();
};

// The store's wait for a file that is never let go ends when the caller's time is up.
TEST(DoorStorageHooks, TheTimeLimitEndsAWaitForAFileThatIsNeverLetGo) {
    // The open of "VOTES.DAT" and the store's "." below both count on the scratch directory being
    // the current one.
    ScratchDirectory scratch;
    scratch.write("VOTES.DAT", std::string(kTopicRecordSize, '\0'));
    // An flock belongs to the open file description, so this one also holds up the store, which
    // opens the file for itself in the same process.
    const UniqueFd holder(::open("VOTES.DAT", O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

    SecondLaterClock clock;
    ScriptedConsole device;
    DoorRuntime runtime(device, clock);
    local_defaults(runtime.info, clock);
    CapturingLine line;
    runtime.out.attach_line(&line);
    runtime.info.time_check = true;
    runtime.info.status_line = true;
    // One second past the start, so the limit is not yet reached when the store begins to wait,
    // and is reached 300 ms after the clock was made.
    runtime.info.end_time = SecondLaterClock::kStart + 1;
    VoteStore store(".", runtime);
    try {
        store.build_active_idx();
        ADD_FAILURE() << "the wait ended without the time limit";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.exit_code, 0);
    }
    const std::string sent = line.take();
    const std::size_t waiting = sent.find("Waiting for file access.");
    EXPECT_NE(waiting, std::string::npos);
    // Searches from the waiting message onwards, so the time-up text counts only if it was sent
    // after it.
    EXPECT_NE(sent.find("Sorry Your Time is Up!", waiting), std::string::npos) << sent;
}

}  // namespace
}  // namespace plebix::testing
