/*
 * Holds a lock on one data file, runs the admin tool on a second thread, and checks that the tool
 * reports the wait, stays blocked, and completes its command after the release. The hooks wrapper
 * forwards to the real hooks and completes a promise at the first wait, so the test reacts to an
 * event and not to a guessed delay. Its message buffer is filled on the tool's thread and read on
 * the test's.
 */
#include "admin/waiting_hooks.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "admin/admin_fixture.hpp"
#include "support/case_name.hpp"
#include "support/held_lock.hpp"

namespace plebix::testing {
namespace {

using namespace std::chrono_literals;

// The tool's hooks, telling the test when the tool starts waiting.
class ObservedHooks : public StorageHooks {
public:
    void waiting_for_file(std::string_view file_name) override {
        {
            // The inner block ends the lock before the promise is set, so the woken test finds the
            // message complete and the mutex free.
            std::lock_guard lock(mutex_);
            hooks_.waiting_for_file(file_name);
        }
        // A promise accepts one value and throws on a second, while the tool may report several
        // waits in a run.
        std::call_once(first_wait_, [this] { waiting_.set_value(); });
    }
    void still_waiting() override { hooks_.still_waiting(); }

    // May be called once per object, since a second get_future() throws.
    std::future<void> waiting() { return waiting_.get_future(); }
    std::string messages() {
        std::lock_guard lock(mutex_);
        return messages_.str();
    }

private:
    std::mutex mutex_;
    std::ostringstream messages_;
    // Built from messages_, so it must stay declared after it.
    WaitingHooks hooks_{messages_};
    std::promise<void> waiting_;
    std::once_flag first_wait_;
};

struct WaitCase {
    const char* name;
    // Serves both as the file to lock in the scratch directory and as the name expected in the
    // waiting message.
    const char* held_file;
    std::vector<std::string> args;
    const char* output_begins;
};

class WaitsForAHeldFile : public AdminFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitsForAHeldFile, ThenDoesItsWork) {
    write_topics({{0, topic_with("Colour", {{"Red", 1}})}});
    write_users({caller("Ann", "A", {{0, 1}})});
    ObservedHooks hooks;
    std::future<void> waiting = hooks.waiting();
    // The future from std::async blocks in its destructor until the task ends, and locals are
    // destroyed in reverse order, so the lock goes first.
    std::future<AdminRun> done;  // outlives the lock, so that a failed test never waits on a held file
    HeldLock lock(scratch.path() / GetParam().held_file);
    done = std::async(std::launch::async, [&] { return run(GetParam().args, hooks); });

    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready) << "the tool never said it was waiting";
    // Passes when the run is still unfinished after 50 ms.
    EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout) << "the tool went on while the file was held";
    lock.release();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    const AdminRun result = done.get();
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.out.starts_with(GetParam().output_begins)) << result.out;
    EXPECT_EQ(hooks.messages(),
              std::string("Waiting for ") + GetParam().held_file + ", which another process holds...\n");
}

INSTANTIATE_TEST_SUITE_P(AdminLocks, WaitsForAHeldFile,
                         ::testing::Values(WaitCase{"topic_file", "VOTES.DAT", {"check"}, "No problems found.\n"},
                                           WaitCase{"user_file", "USER_IDX.DAT", {"check"}, "No problems found.\n"},
                                           WaitCase{"bulletin",
                                                    "VOTES.DAT",
                                                    {"bulletin", "--format=text"},
                                                    "Voting results as of 2026-12-24 21:30 UTC\r\n\r\nTopic 1: Colour"},
                                           WaitCase{"html", "VOTES.DAT", {"html"}, "<!DOCTYPE html>"}),
                         CaseName{});

}  // namespace
}  // namespace plebix::testing
