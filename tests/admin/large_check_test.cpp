// plebix-admin check on a board with 50 MB of callers: it ends in time proportional to
// the records, and it lets go of the files once it has read them, so a node votes while
// it searches.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "admin/file_check.hpp"
#include "store/forked_children.hpp"
#include "store/store_fixture.hpp"
#include "util/unique_fd.hpp"

namespace plebix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kUserFileBytes = 50u << 20;
// Far more than the check and the vote take, far less than a search of every pair of
// 300,000 callers, or a lock held through it.
constexpr auto kCheckLimit = 120s;
constexpr auto kVoteLimit = 60s;

// Waits as the door does, but gives up after a limit, so that a lock never let go fails
// the test instead of hanging it.
class BoundedHooks final : public StorageHooks {
public:
    void waiting_for_file(std::string_view) override { started_ = Clock::now(); }
    void still_waiting() override {
        if (Clock::now() - started_ > kVoteLimit) throw std::runtime_error("the files were never let go");
    }

private:
    Clock::time_point started_ = Clock::now();
};

// The check's hooks in the child: "waiting" once it waits for the lock the test holds.
class ReportingHooks final : public StorageHooks {
public:
    explicit ReportingHooks(const ReportPipe& pipe) : pipe_(pipe) {}
    void waiting_for_file(std::string_view) override { pipe_.line("waiting"); }
    void still_waiting() override {}

private:
    const ReportPipe& pipe_;
};

// Returns once another process holds the file's lock, or the child has ended.
void wait_until_locked_by_another(const std::filesystem::path& path, ForkedChildren& children) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const auto limit = Clock::now() + 60s;
    while (Clock::now() < limit && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd.get(), LOCK_UN);
        children.collect_for(1ms);
        if (children.ended(0)) return;
    }
}

// Callers who never voted, one of them twice (the one line check must report), and last
// the caller who votes while the check runs.
std::string many_callers() {
    std::string bytes;
    bytes.reserve(kUserFileBytes + kUserRecordSize);
    while (bytes.size() < kUserFileBytes) {
        const UserImage image = encode_user(user("Caller", std::to_string(bytes.size() / kUserRecordSize)));
        bytes.append(image.begin(), image.end());
    }
    const UserImage twice = encode_user(user("CALLER", "7"));
    bytes.append(twice.begin(), twice.end());
    const UserImage voter = encode_user(user("Ann", "Lee"));
    bytes.append(voter.begin(), voter.end());
    return bytes;
}

TEST_F(StoreTest, CheckOnFiftyMegabytesOfCallersIsLinearAndLetsANodeVote) {
    const TopicRecord pets = topic("Pets?", {{"Cats", 0}, {"Dogs", 0}});
    write(kTopicFileName, topic_bytes({pets}) + free_topic_file(kMaxTopics - 1));
    const std::string users = many_callers();
    write(kUserFileName, users);
    const std::size_t records = users.size() / kUserRecordSize;

    ForkedChildren children;
    StartGate gate;
    children.start([&](const ReportPipe& pipe) {
        gate.wait();
        ReportingHooks reporting(pipe);
        for (const std::string& problem : check_data_files(dir.path(), reporting)) pipe.line(problem);
        return 0;
    });
    const auto started = Clock::now();
    {
        // Taken after the fork, so that the child has no share in it, and held until the
        // check waits for it: the vote below comes after the check set out.
        const OpenedShared held = open_shared(dir.path(), kTopicFileName, Access::read_only, hooks);
        ASSERT_TRUE(held.file);
        gate.open();
        ASSERT_TRUE(children.collect_until(0, 1, 60'000ms)) << children.report(0);
    }
    const auto released = Clock::now();
    // The vote must meet the check holding the files, not slip in before it takes them.
    wait_until_locked_by_another(file(kTopicFileName), children);

    BoundedHooks bounded;
    VoteStore node(dir.path(), bounded);
    const VoteOutcome outcome = node.store_vote(0, pets, user("Ann", "Lee"), 2);
    const auto voted = Clock::now();
    EXPECT_EQ(outcome.result, ChangeResult::stored) << outcome.status.message();

    ASSERT_TRUE(children.wait_all(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckLimit)))
        << "check did not end";
    const auto checked = Clock::now();
    EXPECT_TRUE(children.exited_with(0, 0)) << children.ending(0);
    // The check waits for the hold above, and once more when the vote comes between the
    // hold in which it finishes what a node left unfinished and the one in which it reads.
    std::vector<std::string> lines = children.report_lines(0);
    EXPECT_GE(std::count(lines.begin(), lines.end(), "waiting"), 1);
    lines.erase(std::remove(lines.begin(), lines.end(), "waiting"), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"USER_IDX.DAT record " + std::to_string(records - 1) +
                                               " (CALLER 7) is the same caller as record 8"}));

    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::cout << records << " callers: the vote was stored " << seconds(released, voted)
              << " s after the check set out, the check took " << seconds(released, checked) << " s ("
              << seconds(started, checked) << " s in all)\n";
}

}  // namespace
}  // namespace plebix::testing
