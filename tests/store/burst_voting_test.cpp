// 64 door nodes as real processes, let go at the same instant again and again: each
// finds or makes its caller's record in the first burst and votes (or changes its vote)
// in every burst, all on the same topic. Afterwards every count must be the votes the
// nodes were told were stored, each exactly once, and the sysop's check must be clean.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "admin/file_check.hpp"
#include "store/decoded_files.hpp"
#include "store/forked_children.hpp"
#include "store/store_fixture.hpp"

namespace plebix::testing {
namespace {

constexpr int kNodes = 64;
constexpr int kBursts = 8;
constexpr int kTopics = 4;
constexpr int kChoices = 5;
// Only a safety net: the run takes a second or two.
constexpr std::chrono::seconds kTimeLimit{120};

// Burst b is on topic b % kTopics; a node's choice differs from the one it made on the
// same topic kTopics bursts before, so a second vote moves a count.
int slot_of(int burst) { return burst % kTopics; }
int choice_of(int node, int burst) { return (node + burst) % kChoices + 1; }

class BurstVoting : public StoreTest {
protected:
    void SetUp() override {
        std::vector<TopicRecord> records(kMaxTopics, free_topic());
        for (int slot = 0; slot < kTopics; ++slot) {
            records[slot] = topic("Burst topic " + std::to_string(slot),
                                  {{"One", 0}, {"Two", 0}, {"Three", 0}, {"Four", 0}, {"Five", 0}});
        }
        shown = records;
        write(kTopicFileName, topic_bytes(records));
        for (auto& gate : gates) gate = std::make_unique<StartGate>();
    }

    // One node: its caller's record, then a vote in every burst, each reported as
    // "stored <burst> <vote>" or "error <why>".
    int node(int index, const ReportPipe& pipe) {
        CountingHooks node_hooks;
        VoteStore node_store(dir.path(), node_hooks);
        gates[0]->wait();
        const UserLookup lookup = node_store.find_or_add_caller("Burst", "Node " + std::to_string(index));
        if (!lookup.status.ok()) {
            pipe.line("error " + lookup.status.message());
            return 1;
        }
        for (int burst = 0; burst < kBursts; ++burst) {
            if (burst > 0) gates[burst]->wait();
            const int slot = slot_of(burst);
            const VoteOutcome outcome =
                node_store.store_vote(slot, shown[slot], lookup.caller, choice_of(index, burst));
            if (outcome.result != ChangeResult::stored) {
                pipe.line("error burst " + std::to_string(burst) + ": " + outcome.status.message());
                return 1;
            }
            pipe.line("stored " + std::to_string(burst) + " " + std::to_string(outcome.caller.vote[slot]));
        }
        return 0;
    }

    std::vector<TopicRecord> shown;
    std::array<std::unique_ptr<StartGate>, kBursts> gates;
};

TEST_F(BurstVoting, CountsEveryVoteOnceAndLeavesACleanCheck) {
    ForkedChildren nodes;
    for (int index = 0; index < kNodes; ++index) {
        nodes.start([this, index](const ReportPipe& pipe) { return node(index, pipe); });
    }
    for (int burst = 0; burst < kBursts; ++burst) {
        gates[burst]->open();
        // The next burst waits until every node has stored this one's vote.
        for (int index = 0; index < kNodes; ++index) {
            ASSERT_TRUE(nodes.collect_until(index, static_cast<std::size_t>(burst) + 1, kTimeLimit))
                << "node " << index << " in burst " << burst << ": " << nodes.report(index);
        }
    }
    ASSERT_TRUE(nodes.wait_all(kTimeLimit));

    // What each node was told it stored last, per topic.
    std::array<std::array<int, kChoices + 1>, kTopics> told{};
    for (int index = 0; index < kNodes; ++index) {
        ASSERT_TRUE(nodes.exited_with(index, 0)) << nodes.ending(index) << ": " << nodes.report(index);
        const std::vector<std::string> lines = nodes.report_lines(index);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kBursts)) << nodes.report(index);
        std::array<int, kTopics> last{};
        for (int burst = 0; burst < kBursts; ++burst) {
            EXPECT_EQ(lines[burst], "stored " + std::to_string(burst) + " " + std::to_string(choice_of(index, burst)));
            last[slot_of(burst)] = choice_of(index, burst);
        }
        for (int slot = 0; slot < kTopics; ++slot) ++told[slot][last[slot]];
    }

    const std::vector<UserRecord> users = user_records(read(kUserFileName));
    EXPECT_EQ(users.size(), static_cast<std::size_t>(kNodes)) << "one record per caller";
    const std::vector<TopicRecord> topics = topic_records(read(kTopicFileName));
    for (int slot = 0; slot < kTopics; ++slot) {
        EXPECT_EQ(topics[slot].total_votes, kNodes) << "slot " << slot;
        for (int choice = 1; choice <= kChoices; ++choice) {
            EXPECT_EQ(topics[slot].choices[choice - 1].votes, told[slot][choice])
                << "slot " << slot << " choice " << choice;
        }
    }
    EXPECT_EQ(check_data_files(dir.path(), hooks), std::vector<std::string>{});
}

}  // namespace
}  // namespace plebix::testing
