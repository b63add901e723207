// Nodes killed at any moment while they vote, add and delete topics: what they leave must
// be readable, damage nothing but the fields the change touches, lose no vote they were
// told was stored, leave no vote in a free slot, and, once the next node has finished
// from the journal what a killed one left, give check nothing to report.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "admin/admin_context.hpp"
#include "admin/data_snapshot.hpp"
#include "admin/file_check.hpp"
#include "admin/file_repair.hpp"
#include "store/decoded_files.hpp"
#include "store/forked_children.hpp"
#include "store/record_block.hpp"
#include "store/store_fixture.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

using testing::CountingHooks;
using testing::ForkedChildren;
using testing::ReportPipe;

constexpr int kRounds = 10;
constexpr int kVoters = 8;
// Callers already in USER_IDX.DAT; the first kVoters / 2 of them vote, the rest never do
// and their records must come through every crash as they were.
constexpr int kOldCallers = 6;
constexpr int kOldVoters = kVoters / 2;
// More steps than a child takes before it is killed: every child is killed.
constexpr int kMostSteps = 1'000'000;
constexpr int kLongestKillDelayMs = 25;
constexpr int kMostDeletionsBeforeKill = 4;
constexpr int kLongestDeletionUs = 500;
constexpr int kCallerPauseMs = 3;
constexpr unsigned kSeed = 1222;
constexpr std::chrono::seconds kTimeLimit{60};

const std::vector<int> kTopicSlots{0, 1, 2, 5, 9};
// The lowest free slot, which every new topic takes.
constexpr int kPassingSlot = 3;
constexpr int kPassingVoters = 6;

struct CallerName {
    std::string first;
    std::string last;
};

CallerName old_caller(int index) { return {"Old", "Timer" + std::to_string(index)}; }

CallerName voter_name(int voter) {
    if (voter < kOldVoters) return old_caller(voter);
    return {"New", "Voter" + std::to_string(voter)};
}

// Bytes that no encoder writes, behind every NUL and in every free record, so that a
// write that strays past its fields shows.
template <std::size_t N>
std::array<std::uint8_t, N> junk_image(unsigned seed) {
    std::mt19937 random(seed);
    std::array<std::uint8_t, N> image;
    for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(0x80 + random() % 0x7f);
    return image;
}

TopicRecord crash_topic(int slot) {
    std::vector<std::pair<std::string, int>> choices;
    for (int k = 0; k < 2 + slot % 4; ++k) choices.emplace_back("Answer " + std::to_string(k + 1), 0);
    return testing::topic("Question in slot " + std::to_string(slot), choices, "Sysop Smith");
}

// The old callers' votes, a few in each topic, and topics counted to match them.
struct FirstFiles {
    std::string topics;
    std::string users;
};

FirstFiles first_files() {
    std::vector<UserRecord> users;
    std::map<int, TopicRecord> topics;
    for (const int slot : kTopicSlots) topics[slot] = crash_topic(slot);
    for (int index = 0; index < kOldCallers; ++index) {
        UserRecord user = new_user_record(old_caller(index).first, old_caller(index).last);
        for (const int slot : kTopicSlots) {
            if ((index + slot) % 3 == 0) continue;
            TopicRecord& topic = topics[slot];
            const int choice = 1 + (index + slot) % topic.choice_count;
            user.vote[slot] = static_cast<std::int16_t>(choice);
            ++topic.choices[choice - 1].votes;
            ++topic.total_votes;
        }
        users.push_back(user);
    }

    FirstFiles files;
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        TopicImage image = junk_image<kTopicRecordSize>(kSeed + static_cast<unsigned>(slot));
        if (topics.contains(slot)) {
            encode_topic(topics[slot], image);
        } else {
            patch_int16(image, topic_offset::kInUse, 0);
        }
        files.topics.append(image.begin(), image.end());
    }
    for (std::size_t index = 0; index < users.size(); ++index) {
        UserImage image = junk_image<kUserRecordSize>(kSeed + 1000 + static_cast<unsigned>(index));
        encode_user(users[index], image);
        files.users.append(image.begin(), image.end());
    }
    return files;
}

struct PlannedVote {
    int slot = 0;
    int choice = 0;
};

// The votes a child stores, in order, the same in the child and in the parent that checks
// what it left.
PlannedVote planned_vote(int round, int voter, int number) {
    std::seed_seq seed{kSeed, static_cast<unsigned>(round), static_cast<unsigned>(voter),
                       static_cast<unsigned>(number)};
    std::mt19937 random(seed);
    const int slot = kTopicSlots[random() % kTopicSlots.size()];
    return {slot, 1 + static_cast<int>(random() % static_cast<unsigned>(crash_topic(slot).choice_count))};
}

// A child's run: its record, then votes stored back to back until it is killed. "ready"
// once the record is had, then "stored n" after vote n was stored.
int vote_until_killed(const std::filesystem::path& directory, int round, int voter, const ReportPipe& pipe) {
    CountingHooks hooks;
    VoteStore store(directory, hooks);
    const CallerName name = voter_name(voter);
    const UserLookup lookup = store.find_or_add_caller(name.first, name.last);
    if (!lookup.status.ok()) {
        pipe.line("error " + lookup.status.message());
        return 1;
    }
    std::map<int, TopicRecord> shown;
    for (const int slot : kTopicSlots) shown[slot] = crash_topic(slot);
    pipe.line("ready");
    for (int number = 0; number < kMostSteps; ++number) {
        const PlannedVote vote = planned_vote(round, voter, number);
        const VoteOutcome outcome = store.store_vote(vote.slot, shown[vote.slot], lookup.caller, vote.choice);
        if (outcome.result != ChangeResult::stored) {
            pipe.line("error vote " + std::to_string(number) + ": " + outcome.status.message());
            return 1;
        }
        pipe.line("stored " + std::to_string(number));
    }
    return 0;
}

TopicRecord passing_topic(int number) {
    return testing::topic("Passing question " + std::to_string(number), {{"Yes", 0}, {"No", 0}}, "Sysop Smith");
}

int votes_on(VoteStore& store, int slot) {
    const std::optional<TopicRecord> topic = store.read_topic(slot);
    return topic ? topic->total_votes : 0;
}

// The sysop's side: a topic added into the lowest free slot and deleted again, over and
// over, "deleting n" said as deletion n sets out. One left there by a run killed before
// its deletion goes first.
int add_and_delete_until_killed(const std::filesystem::path& directory, const ReportPipe& pipe) {
    CountingHooks hooks;
    VoteStore store(directory, hooks);
    if (const std::optional<TopicRecord> left = store.read_topic(kPassingSlot); left && left->in_use != 0) {
        if (store.store_topic_deletion(kPassingSlot, *left).result != ChangeResult::stored) {
            pipe.line("error the topic left in the slot stayed");
            return 1;
        }
    }
    pipe.line("ready");
    for (int number = 0; number < kMostSteps; ++number) {
        const TopicRecord topic = passing_topic(number);
        const NewTopicOutcome added = store.store_new_topic(topic);
        if (added.result != ChangeResult::stored || added.slot != kPassingSlot) {
            pipe.line("error topic " + std::to_string(number) + " went to slot " + std::to_string(added.slot) + ": " +
                      added.status.message());
            return 1;
        }
        // A deletion with votes to clear is the one worth cutting short; the callers get a
        // moment to cast a few.
        for (int tries = 0; tries < 20 && votes_on(store, kPassingSlot) < 2; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pipe.line("deleting " + std::to_string(number));
        const DeleteOutcome deleted = store.store_topic_deletion(kPassingSlot, topic);
        if (deleted.result != ChangeResult::stored) {
            pipe.line("error deleting topic " + std::to_string(number) + ": " + deleted.status.message());
            return 1;
        }
        pipe.line("deleted " + std::to_string(number));
    }
    return 0;
}

// A caller voting on whatever topic the passing slot holds at the moment.
int vote_on_passing_topics(const std::filesystem::path& directory, int voter, const ReportPipe& pipe) {
    CountingHooks hooks;
    VoteStore store(directory, hooks);
    const CallerName name = voter_name(voter);
    const UserLookup lookup = store.find_or_add_caller(name.first, name.last);
    if (!lookup.status.ok()) {
        pipe.line("error " + lookup.status.message());
        return 1;
    }
    for (int number = 0; number < kMostSteps; ++number) {
        const std::optional<TopicRecord> shown = store.read_topic(kPassingSlot);
        if (!shown || shown->in_use == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const VoteOutcome outcome = store.store_vote(kPassingSlot, *shown, lookup.caller, 1 + number % 2);
        if (outcome.result != ChangeResult::stored && outcome.result != ChangeResult::topic_gone) {
            pipe.line("error vote " + std::to_string(number) + ": " + outcome.status.message());
            return 1;
        }
        if (outcome.result == ChangeResult::stored) pipe.line("stored " + std::to_string(number));
        // Callers read between votes; without the pause they would keep the sysop from
        // the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(kCallerPauseMs));
    }
    return 0;
}

// The byte ranges of a record that a vote may change.
using FieldList = std::vector<std::pair<std::size_t, std::size_t>>;  // offset, length

FieldList topic_count_fields() {
    FieldList fields{{topic_offset::kTotalVotes, 2}};
    for (int k = 0; k < kMaxChoices; ++k) fields.emplace_back(choice_votes_offset(k), 2);
    return fields;
}

FieldList user_vote_fields(const std::vector<int>& slots) {
    FieldList fields;
    for (const int slot : slots) fields.emplace_back(vote_offset(slot), 2);
    return fields;
}

// Empty when after differs from before only inside the fields; else where it differs.
std::string stray_difference(std::string_view before, std::string_view after, const FieldList& fields) {
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const bool inside = std::any_of(fields.begin(), fields.end(), [i](const auto& field) {
            return i >= field.first && i < field.first + field.second;
        });
        if (!inside) return "byte " + std::to_string(i) + " changed";
    }
    return {};
}

bool in_use_here(int slot) { return std::find(kTopicSlots.begin(), kTopicSlots.end(), slot) != kTopicSlots.end(); }

// Empty when a VOTES.DAT differs from before only in the counts of the topics in use and
// in the record of rewritten_slot, if any; else where it differs first.
std::string stray_topic_change(std::string_view before, std::string_view after, int rewritten_slot) {
    if (before.size() != after.size()) return "the length changed";
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        const auto at = static_cast<std::size_t>(slot) * kTopicRecordSize;
        const FieldList fields = slot == rewritten_slot ? FieldList{{0, kTopicRecordSize}}
                                 : in_use_here(slot)    ? topic_count_fields()
                                                        : FieldList{};
        const std::string stray =
            stray_difference(before.substr(at, kTopicRecordSize), after.substr(at, kTopicRecordSize), fields);
        if (!stray.empty()) return "slot " + std::to_string(slot) + ": " + stray;
    }
    return {};
}

// The voter whose caller the record is, or -1.
int voter_of(const UserRecord& user) {
    for (int voter = 0; voter < kVoters; ++voter) {
        const CallerName name = voter_name(voter);
        if (same_caller(user.first_name, user.last_name, name.first, name.last)) return voter;
    }
    return -1;
}

class CrashWhileVoting : public testing::StoreTest {
protected:
    void SetUp() override {
        const FirstFiles files = first_files();
        topics_before = files.topics;
        users_before = files.users;
        write(kTopicFileName, topics_before);
        write(kUserFileName, users_before);
        for (const UserRecord& user : testing::user_records(users_before)) {
            if (const int voter = voter_of(user); voter >= 0) known_votes[voter] = user.vote;
        }
        ASSERT_EQ(check_data_files(dir.path(), hooks), std::vector<std::string>{}) << "the first files";
    }

    // What the next node does before it reads: a change a killed child left half made is
    // finished from the journal.
    void settle_as_the_next_node(int round) {
        EXPECT_TRUE(VoteStore(dir.path(), hooks).finish_unfinished_change().ok()) << "round " << round;
    }

    std::string topics_now() const { return read(kTopicFileName); }
    std::string users_now() const { return read(kUserFileName); }

    // Every child killed in a seeded order, each after a seeded delay; each must have run
    // until then.
    void kill_at_random(ForkedChildren& children, int round) {
        std::mt19937 random(kSeed + static_cast<unsigned>(round));
        std::vector<int> kill_order(static_cast<std::size_t>(children.count()));
        for (int child = 0; child < children.count(); ++child) kill_order[child] = child;
        std::shuffle(kill_order.begin(), kill_order.end(), random);
        for (const int child : kill_order) {
            children.collect_for(std::chrono::milliseconds(random() % (kLongestKillDelayMs + 1)));
            children.kill(child, SIGKILL);
        }
        EXPECT_TRUE(children.wait_all(kTimeLimit)) << "round " << round << ": the children did not end";
        for (int child = 0; child < children.count(); ++child) {
            EXPECT_TRUE(children.killed_by(child, SIGKILL)) << "round " << round << " child " << child << " ended with "
                                                            << children.ending(child) << ": " << children.report(child);
            for (const std::string& line : children.report_lines(child)) {
                if (line.starts_with("stored ")) ++total_stored;
            }
        }
    }

    // One round of voters. What each was told was stored, by the count of its "stored"
    // lines; -1 when it never got going.
    std::vector<int> run_round(int round) {
        ForkedChildren children;
        for (int voter = 0; voter < kVoters; ++voter) {
            children.start([&, round, voter](const ReportPipe& pipe) {
                return vote_until_killed(dir.path(), round, voter, pipe);
            });
        }
        kill_at_random(children, round);
        std::vector<int> stored(kVoters, -1);
        for (int voter = 0; voter < kVoters; ++voter) {
            for (const std::string& line : children.report_lines(voter)) {
                if (line == "ready") stored[voter] = 0;
                if (line.starts_with("stored ")) ++stored[voter];
            }
        }
        return stored;
    }

    // One round of the sysop adding and deleting a topic while callers vote on it.
    void run_passing_round(int round) {
        ForkedChildren children;
        children.start([&](const ReportPipe& pipe) { return add_and_delete_until_killed(dir.path(), pipe); });
        for (int voter = 0; voter < kPassingVoters; ++voter) {
            children.start(
                [&, voter](const ReportPipe& pipe) { return vote_on_passing_topics(dir.path(), voter, pipe); });
        }
        // The sysop first, while the callers still vote: a seeded moment after it set out
        // on a seeded deletion, which puts the kill in the lock wait, the clearing of the
        // votes or the freeing of the slot.
        std::mt19937 random(kSeed + kRounds + static_cast<unsigned>(round));
        const std::size_t deletion = 1 + random() % kMostDeletionsBeforeKill;
        children.collect_until(0, 2 * deletion, kTimeLimit);  // line 2n: "deleting n - 1"
        children.collect_for(std::chrono::microseconds(random() % kLongestDeletionUs));
        children.kill(0, SIGKILL);
        kill_at_random(children, round);
    }

    // A deletion clears the votes before it frees the slot, so however it was cut short
    // no caller holds a vote that a new topic in the slot would inherit.
    void expect_no_vote_in_a_free_slot(int round) const {
        const std::vector<TopicRecord> topics = testing::topic_records(topics_now());
        for (const UserRecord& user : testing::user_records(users_now())) {
            for (int slot = 0; slot < kMaxTopics; ++slot) {
                if (topics[slot].in_use == 0) {
                    EXPECT_EQ(user.vote[slot], 0)
                        << "round " << round << ": " << user.last_name << ", free slot " << slot;
                }
            }
        }
    }

    // Nothing but counts and the voters' votes changed; new records are the voters'.
    void expect_only_vote_fields_changed(int round) const {
        const std::string topics = topics_now();
        const std::string users = users_now();
        ASSERT_EQ(topics.size(), topics_before.size()) << "round " << round << ": VOTES.DAT changed its length";
        ASSERT_EQ(users.size() % kUserRecordSize, 0u) << "round " << round << ": USER_IDX.DAT holds a part record";
        ASSERT_GE(users.size(), users_before.size()) << "round " << round << ": USER_IDX.DAT lost records";
        ASSERT_LE(users.size(), (kOldCallers + kVoters - kOldVoters) * kUserRecordSize)
            << "round " << round << ": more records than callers";

        EXPECT_EQ(stray_topic_change(topics_before, topics, rewritten_slot), "") << "round " << round;
        const std::vector<UserRecord> records = testing::user_records(users);
        const std::size_t old_records = users_before.size() / kUserRecordSize;
        for (std::size_t index = 0; index < records.size(); ++index) {
            const std::size_t at = index * kUserRecordSize;
            const std::string_view record = std::string_view(users).substr(at, kUserRecordSize);
            const UserRecord& user = records[index];
            const bool voter = voter_of(user) >= 0;
            std::string fresh;
            if (index >= old_records) {
                EXPECT_TRUE(voter) << "round " << round << ": record " << index << " is no voter's";
                const UserImage image = encode_user(new_user_record(user.first_name, user.last_name));
                fresh.assign(image.begin(), image.end());
            }
            const std::string_view before =
                index < old_records ? std::string_view(users_before).substr(at, kUserRecordSize) : fresh;
            EXPECT_EQ(stray_difference(before, record, voter ? user_vote_fields(voted_slots) : FieldList{}), "")
                << "round " << round << ", USER_IDX.DAT record " << index << " (" << user.last_name << ")";
        }
    }

    // Each voter's votes are those it was told were stored, save that the one it was
    // storing when killed may be there too.
    void expect_stored_votes_kept(int round, const std::vector<int>& stored) {
        const std::vector<UserRecord> records = testing::user_records(users_now());
        for (int voter = 0; voter < kVoters; ++voter) {
            const auto found = std::find_if(records.begin(), records.end(),
                                            [voter](const UserRecord& record) { return voter_of(record) == voter; });
            if (found == records.end()) {
                EXPECT_LT(stored[voter], 0)
                    << "round " << round << ": voter " << voter << " was ready without a record";
                continue;
            }
            auto& known = known_votes[voter];
            std::map<int, std::set<int>> allowed;
            for (int number = 0; number < stored[voter]; ++number) {
                const PlannedVote vote = planned_vote(round, voter, number);
                known[vote.slot] = static_cast<std::int16_t>(vote.choice);
            }
            for (const int slot : kTopicSlots) allowed[slot].insert(known[slot]);
            if (stored[voter] >= 0) {
                const PlannedVote in_flight = planned_vote(round, voter, stored[voter]);
                allowed[in_flight.slot].insert(in_flight.choice);
            }
            for (const int slot : kTopicSlots) {
                const int vote = found->vote[slot];
                EXPECT_TRUE(allowed[slot].contains(vote))
                    << "round " << round << ": voter " << voter << " slot " << slot << " holds " << vote
                    << ", it was told " << ::testing::PrintToString(allowed[slot]);
                if (vote != known[slot]) ++in_flight_found;
                known[slot] = static_cast<std::int16_t>(vote);
            }
        }
    }

    // The tool reads what the crash left, and its repair leaves nothing to report and
    // every caller's votes as they were.
    void expect_repair_makes_it_sound(int round) {
        {
            const HeldDataFiles held = hold_data_files(dir.path(), Access::read_only, hooks, true);
            ASSERT_EQ(held.status.message(), "");
            const SnapshotRead read = read_snapshot(held);
            ASSERT_TRUE(read.snapshot.has_value()) << read.status.message();
            UserFileSurvey survey;
            ASSERT_TRUE(survey_user_file(*held.users, *read.snapshot, survey).ok()) << "round " << round;
            EXPECT_EQ(file_shape_problems(*read.snapshot, survey), std::vector<std::string>{}) << "round " << round;
            EXPECT_TRUE(survey.duplicate_lines.empty()) << "round " << round;
        }
        // The journal made every change whole or absent: nothing is left to repair.
        const std::vector<std::string> problems = check_data_files(dir.path(), hooks);
        EXPECT_EQ(problems, std::vector<std::string>{}) << "round " << round << ", before any repair";
        if (!problems.empty()) ++rounds_left_inconsistent;

        const std::string users_before_repair = users_now();
        std::ostringstream out, err;
        EXPECT_EQ(repair_data_files({dir.path(), hooks, out, err}), 0) << out.str() << err.str();
        EXPECT_EQ(check_data_files(dir.path(), hooks), std::vector<std::string>{})
            << "round " << round << " after the repair: " << out.str();
        EXPECT_TRUE(users_now() == users_before_repair) << "round " << round << ": the repair changed votes";
        EXPECT_EQ(stray_topic_change(topics_before, topics_now(), rewritten_slot), "")
            << "round " << round << ", the repair";
    }

    // What the changes of a round may touch: the callers' votes in these slots, and the
    // whole record of this slot.
    std::vector<int> voted_slots = kTopicSlots;
    int rewritten_slot = -1;
    std::string topics_before;
    std::string users_before;
    std::map<int, std::array<std::int16_t, kMaxTopics>> known_votes;  // by voter
    int total_stored = 0;
    int in_flight_found = 0;
    int rounds_left_inconsistent = 0;
};

TEST_F(CrashWhileVoting, LeavesOnlyWholeVotesThatARepairMakesConsistent) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        const std::vector<int> stored = run_round(round);
        settle_as_the_next_node(round);
        expect_only_vote_fields_changed(round);
        expect_stored_votes_kept(round, stored);
        expect_repair_makes_it_sound(round);
        topics_before = topics_now();
        users_before = users_now();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << kRounds << " rounds of " << kVoters << " processes killed: " << total_stored
              << " votes reported stored, " << in_flight_found << " votes being stored found in the file, "
              << rounds_left_inconsistent << " rounds left counts to repair, " << seconds << " s\n";
}

TEST_F(CrashWhileVoting, ACutShortDeletionLeavesNoVoteInAFreeSlot) {
    voted_slots = {kPassingSlot};
    rewritten_slot = kPassingSlot;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        run_passing_round(round);
        settle_as_the_next_node(round);
        expect_only_vote_fields_changed(round);
        expect_no_vote_in_a_free_slot(round);
        expect_repair_makes_it_sound(round);
        topics_before = topics_now();
        users_before = users_now();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << kRounds << " rounds of " << kPassingVoters + 1 << " processes killed: " << total_stored
              << " votes on passing topics, " << rounds_left_inconsistent << " rounds left counts to repair, "
              << seconds << " s\n";
}

}  // namespace
}  // namespace plebix
