// Many door nodes at once, as real processes on one set of files: each votes, changes its
// votes and adds choices, one deletes topics meanwhile, the sysop's tool checks and repairs
// as they go, and afterwards the files must be consistent with each other and with what
// every process was told was stored.

#include <gtest/gtest.h>

#include <array>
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
#include "admin/file_check.hpp"
#include "admin/file_repair.hpp"
#include "store/decoded_files.hpp"
#include "store/forked_children.hpp"
#include "store/store_fixture.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

using testing::CountingHooks;
using testing::ForkedChildren;
using testing::ReportPipe;

constexpr int kCallers = 32;
// The voters past the callers run as these callers, which other voters already are; caller
// 3 has three voters.
constexpr std::array<int, 4> kSharedCallers{3, 12, 20, 3};
constexpr int kVoters = kCallers + static_cast<int>(kSharedCallers.size());
constexpr int kOperations = 8;
// A third of all attempts: most voters have had the deleted topics on screen by then.
constexpr int kVotesBeforeDeletion = kVoters * kOperations / 3;
constexpr int kReplacedSlot = 3;
constexpr int kFreedSlot = 4;
constexpr int kNearlyFullSlot = 5;
constexpr int kSysopChecks = 40;
constexpr int kSysopRepairEvery = 10;
constexpr unsigned kSeed = 20261222;
// Only a safety net: the run takes a second or two.
constexpr std::chrono::seconds kTimeLimit{90};

struct CallerName {
    std::string first;
    std::string last;
};

int caller_of(int voter) { return voter < kCallers ? voter : kSharedCallers[voter - kCallers]; }

// The voters who share a caller spell the name in other cases, which is the same caller.
CallerName name_of(int voter) {
    const std::string number = std::to_string(caller_of(voter));
    if (voter < kCallers) return {"Voter", "No" + number};
    if (voter % 2 == 0) return {"VOTER", "NO" + number};
    return {"voter", "no" + number};
}

std::string idea_line(int voter, int operation) {
    return "Idea of voter " + std::to_string(voter) + " at " + std::to_string(operation);
}

using Choices = std::vector<std::pair<std::string, int>>;

// Two short of the most a topic takes, so that adding soon meets the limit.
Choices nearly_full_choices() {
    Choices choices{{"ANSI", 0}, {"ASCII", 0}, {"RIP", 0}};
    while (choices.size() < kMaxChoices - 2) choices.emplace_back("Other " + std::to_string(choices.size() + 1), 0);
    return choices;
}

// A whole VOTES.DAT: the first topics, no votes yet, and free records after them.
std::string first_topic_file() {
    using testing::topic;
    std::vector<TopicRecord> records(kMaxTopics, testing::free_topic());
    records[0] = topic("Which editor do you use?", {{"Edlin", 0}, {"QEdit", 0}, {"Brief", 0}}, "Ann Admin", true);
    records[1] = topic("Best modem speed?", {{"2400", 0}, {"9600", 0}, {"14400", 0}, {"28800", 0}}, "Ann Admin");
    records[2] = topic("Tabs or spaces?", {{"Tabs", 0}, {"Spaces", 0}}, "Bob Board", true);
    records[kReplacedSlot] =
        topic("Favourite BBS era?", {{"1985", 0}, {"1990", 0}, {"1995", 0}, {"2000", 0}, {"Now", 0}}, "Bob Board");
    records[kFreedSlot] = topic("Coffee or tea?", {{"Coffee", 0}, {"Tea", 0}}, "Ann Admin", true);
    records[kNearlyFullSlot] = topic("ANSI or ASCII?", nearly_full_choices(), "Cy Caller", true);
    return testing::topic_bytes(records);
}

TopicRecord replacement_topic() {
    return testing::topic("Favourite door game?", {{"Trade Wars", 0}, {"LORD", 0}, {"Usurper", 0}}, "Sysop", true);
}

// One voter's run, in a child process. It works as a door node does: the topic list, one
// topic read, one change stored, and reports every answer the store gave.
class VoterRun {
public:
    VoterRun(const std::filesystem::path& directory, int voter, const ReportPipe& pipe)
        : store_(directory, hooks_), voter_(voter), pipe_(pipe), random_(kSeed + static_cast<unsigned>(voter)) {}

    int run() {
        const CallerName name = name_of(voter_);
        const UserLookup lookup = store_.find_or_add_caller(name.first, name.last);
        if (!lookup.status.ok()) {
            fail(lookup.status.message());
            return 1;
        }
        caller_ = lookup.caller;
        for (int operation = 0; operation < kOperations; ++operation) {
            if (!vote_once(operation)) return 1;
        }
        pipe_.line("waits " + std::to_string(hooks_.waited_for.size()));
        pipe_.line("done");
        return 0;
    }

private:
    // Always false, so that a failed step can end its routine in one line.
    bool fail(const std::string& why) {
        pipe_.line("error " + why);
        return false;
    }

    // The topic to vote on and the screen the caller saw of it: mostly read afresh from
    // the topic list, now and then one the caller has had on screen since an earlier
    // vote, which another node may have deleted or changed meanwhile.
    std::optional<std::pair<int, TopicRecord>> pick_topic() {
        if (!seen_.empty() && random_() % 4 == 0) {
            auto stale = seen_.begin();
            std::advance(stale, static_cast<long>(random_() % seen_.size()));
            return *stale;
        }
        const std::vector<ActiveIdxEntry> index = store_.build_active_idx();
        if (index.empty()) {
            fail("the topic list is empty");
            return std::nullopt;
        }
        const int slot = index[random_() % index.size()].slot;
        const std::optional<TopicRecord> shown = store_.read_topic(slot);
        if (!shown) {
            fail("slot " + std::to_string(slot) + " could not be read");
            return std::nullopt;
        }
        seen_[slot] = *shown;
        return std::pair(slot, *shown);
    }

    bool vote_once(int operation) {
        const std::optional<std::pair<int, TopicRecord>> picked = pick_topic();
        if (!picked) return false;
        const int slot = picked->first;
        const TopicRecord* const shown = &picked->second;

        const bool adding = shown->allow_add != 0 && shown->choice_count < kMaxChoices && random_() % 4 == 0;
        const ChoiceEntry idea{idea_line(voter_, operation), "", 0};
        const int choice =
            adding ? shown->choice_count + 1 : 1 + static_cast<int>(random_() % std::max(1, shown->defined_choices()));
        // The caller reads the screen a moment, and other nodes get on meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(random_() % 3));
        const VoteOutcome outcome = store_.store_vote(slot, *shown, caller_, choice, adding ? &idea : nullptr);

        const std::string where = std::to_string(slot);
        switch (outcome.result) {
        case ChangeResult::stored: return report_stored(slot, operation, adding, choice, outcome);
        case ChangeResult::topic_gone: pipe_.line("gone " + where); return true;
        case ChangeResult::choice_refused:
            if (!adding) return fail("choice " + std::to_string(choice) + " of slot " + where + " refused");
            pipe_.line("refused " + where);
            return true;
        default: return fail("slot " + where + ": " + outcome.status.message());
        }
    }

    bool report_stored(int slot, int operation, bool adding, int choice, const VoteOutcome& outcome) {
        const int vote = outcome.caller.vote[slot];
        if (vote < 1 || vote > outcome.topic.defined_choices()) {
            return fail("slot " + std::to_string(slot) + " stored vote " + std::to_string(vote) + " for no choice");
        }
        if (adding ? outcome.topic.choices[vote - 1].line1 != idea_line(voter_, operation) : vote != choice) {
            return fail("slot " + std::to_string(slot) + " stored vote " + std::to_string(vote) + " for choice " +
                        std::to_string(choice));
        }
        pipe_.line("stored " + std::to_string(slot) + " " + std::to_string(vote) + " " + std::to_string(operation) +
                   " " + (adding ? "1" : "0") + " " + outcome.topic.topic_text);
        caller_ = outcome.caller;
        return true;
    }

    CountingHooks hooks_;
    VoteStore store_;
    int voter_;
    const ReportPipe& pipe_;
    std::mt19937 random_;
    UserRecord caller_;
    std::map<int, TopicRecord> seen_;  // by slot
};

int votes_in_files(VoteStore& store) {
    int votes = 0;
    for (const ActiveIdxEntry& entry : store.build_active_idx()) votes += entry.votes;
    return votes;
}

// The sysop deleting while the nodes vote. It waits, boundedly, until they have stored a
// fair number of votes, so that the deletions land among them, then frees one topic's
// slot and another's, and a new topic takes the lowest free slot.
int delete_midway(const std::filesystem::path& directory, const ReportPipe& pipe) {
    CountingHooks hooks;
    VoteStore store(directory, hooks);
    for (int tries = 0; tries < 1000 && votes_in_files(store) < kVotesBeforeDeletion; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const int slot : {kReplacedSlot, kFreedSlot}) {
        const std::optional<TopicRecord> shown = store.read_topic(slot);
        if (!shown) {
            pipe.line("error slot " + std::to_string(slot) + " could not be read");
            return 1;
        }
        const DeleteOutcome deleted = store.store_topic_deletion(slot, *shown);
        if (deleted.result != ChangeResult::stored) {
            pipe.line("error deleting slot " + std::to_string(slot) + ": " + deleted.status.message());
            return 1;
        }
        pipe.line("deleted " + std::to_string(slot));
    }
    const NewTopicOutcome added = store.store_new_topic(replacement_topic());
    if (added.result != ChangeResult::stored) {
        pipe.line("error the new topic: " + added.status.message());
        return 1;
    }
    pipe.line("new " + std::to_string(added.slot));
    return 0;
}

// The sysop running the admin tool while the nodes vote. It takes the same locks, so every
// check sees the files between two changes and must find nothing, and a repair must find
// nothing to change.
int check_while_voting(const std::filesystem::path& directory, const ReportPipe& pipe) {
    CountingHooks hooks;
    int faults = 0;
    for (int round = 1; round <= kSysopChecks; ++round) {
        for (const std::string& problem : check_data_files(directory, hooks)) {
            pipe.line("error check " + std::to_string(round) + ": " + problem);
            ++faults;
        }
        // Before the first caller's record there is nothing to recount from, and the
        // repair rightly refuses.
        if (round % kSysopRepairEvery == 0 && std::filesystem::exists(directory / kUserFileName)) {
            std::ostringstream out, err;
            const int code = repair_data_files({directory, hooks, out, err});
            if (code != 0 || out.str() != "Nothing needed changing.\n") {
                pipe.line("error repair " + std::to_string(round) + " (" + std::to_string(code) + "): " + out.str() +
                          err.str());
                ++faults;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    pipe.line("done");
    return faults == 0 ? 0 : 1;
}

// What one voter's report says, read back in the parent.
struct VoterReport {
    struct StoredVote {
        int vote = 0;
        std::string topic_text;
    };
    std::map<int, StoredVote> last_stored;  // by slot
    struct Idea {
        int slot = 0;
        int vote = 0;
        std::string line;
        std::string topic_text;
    };
    std::vector<Idea> ideas;
    std::vector<std::string> faults;  // error and exception lines
    int stored = 0, gone = 0, refused = 0, waits = 0;
    bool done = false;
};

VoterReport parse_report(int voter, const std::vector<std::string>& lines) {
    VoterReport report;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "stored") {
            int slot = 0, vote = 0, operation = 0, adding = 0;
            in >> slot >> vote >> operation >> adding;
            std::string text;
            std::getline(in >> std::ws, text);
            report.last_stored[slot] = {vote, text};
            if (adding != 0) report.ideas.push_back({slot, vote, idea_line(voter, operation), text});
            ++report.stored;
        } else if (word == "gone") {
            ++report.gone;
        } else if (word == "refused") {
            ++report.refused;
        } else if (word == "waits") {
            in >> report.waits;
        } else if (word == "done") {
            report.done = true;
        } else {
            report.faults.push_back(line);
        }
    }
    return report;
}

class ConcurrentVoting : public testing::StoreTest {
protected:
    void SetUp() override { write(kTopicFileName, first_topic_file()); }

    // Runs every voter at once and reads their reports back.
    void run_voters() {
        const auto start = std::chrono::steady_clock::now();
        // Let out together, the voters of one caller look for its record at the same
        // moment, and the first votes meet the first new records.
        testing::StartGate gate;
        ForkedChildren children;
        for (int voter = 0; voter < kVoters; ++voter) {
            children.start([&, voter](const ReportPipe& pipe) {
                gate.wait();
                return VoterRun(dir.path(), voter, pipe).run();
            });
        }
        const int deleter = children.start([&](const ReportPipe& pipe) {
            gate.wait();
            return delete_midway(dir.path(), pipe);
        });
        const int sysop = children.start([&](const ReportPipe& pipe) { return check_while_voting(dir.path(), pipe); });
        gate.open();
        ASSERT_TRUE(children.wait_all(kTimeLimit)) << "the voters did not finish in time";
        deletion_steps = children.report_lines(deleter);
        EXPECT_TRUE(children.exited_with(deleter, 0)) << ::testing::PrintToString(deletion_steps);
        EXPECT_TRUE(children.exited_with(sysop, 0)) << "the sysop's checks: " << children.ending(sysop) << "\n"
                                                    << children.report(sysop);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int voter = 0; voter < kVoters; ++voter) {
            reports.push_back(parse_report(voter, children.report_lines(voter)));
            const VoterReport& report = reports.back();
            EXPECT_TRUE(children.exited_with(voter, 0) && report.done && report.faults.empty())
                << "voter " << voter << " ended with " << children.ending(voter) << ": "
                << ::testing::PrintToString(report.faults);
        }
    }

    void read_files() {
        topic_file = read(kTopicFileName);
        user_file = read(kUserFileName);
        ASSERT_EQ(topic_file.size(), kMaxTopics * kTopicRecordSize) << "VOTES.DAT changed its length";
        ASSERT_EQ(user_file.size() % kUserRecordSize, 0u) << "USER_IDX.DAT holds a part record";
        topics = testing::topic_records(topic_file);
        users = testing::user_records(user_file);
    }

    // The record of a voter's caller, which every voter found or made.
    const UserRecord* record_of(int voter) const {
        const CallerName name = name_of(voter);
        for (const UserRecord& user : users) {
            if (same_caller(user.first_name, user.last_name, name.first, name.last)) return &user;
        }
        return nullptr;
    }

    void print_figures() const {
        int stored = 0, gone = 0, refused = 0, waits = 0, ideas = 0;
        for (const VoterReport& report : reports) {
            stored += report.stored;
            gone += report.gone;
            refused += report.refused;
            waits += report.waits;
            ideas += static_cast<int>(report.ideas.size());
        }
        std::cout << kVoters << " voting processes and the sysop's " << kSysopChecks << " checks, "
                  << kVoters * kOperations << " attempts: " << stored << " stored (" << ideas
                  << " with an added choice), " << gone << " topic gone, " << refused << " choices refused, " << waits
                  << " lock waits, " << seconds << " s\n";
    }

    std::vector<VoterReport> reports;
    std::vector<std::string> deletion_steps;
    double seconds = 0;
    std::string topic_file;
    std::string user_file;
    std::vector<TopicRecord> topics;
    std::vector<UserRecord> users;
};

TEST_F(ConcurrentVoting, LeavesFilesThatAgreeWithEveryStoredAnswer) {
    run_voters();
    ASSERT_FALSE(HasFailure());
    read_files();
    ASSERT_FALSE(HasFailure());
    print_figures();

    EXPECT_EQ(check_data_files(dir.path(), hooks), std::vector<std::string>{});

    // One record per caller, whichever case the name came in and however many nodes asked
    // for it at once.
    EXPECT_EQ(users.size(), static_cast<std::size_t>(kCallers));
    for (std::size_t a = 0; a < users.size(); ++a) {
        for (std::size_t b = a + 1; b < users.size(); ++b) {
            EXPECT_FALSE(same_caller(users[a].first_name, users[a].last_name, users[b].first_name, users[b].last_name))
                << "records " << a << " and " << b << " are both " << users[a].first_name << " " << users[a].last_name;
        }
    }

    // The deletions: one slot freed for good, one taken by the new topic.
    EXPECT_EQ(deletion_steps, (std::vector<std::string>{"deleted " + std::to_string(kReplacedSlot),
                                                        "deleted " + std::to_string(kFreedSlot),
                                                        "new " + std::to_string(kReplacedSlot)}));
    EXPECT_EQ(topics[kFreedSlot].in_use, 0);
    EXPECT_EQ(topics[kReplacedSlot].topic_text, replacement_topic().topic_text);
    EXPECT_NE(topics[kReplacedSlot].in_use, 0);

    // Every count is the number of callers whose stored vote it is: none twice, none lost.
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        std::array<int, kMaxChoices + 1> tally{};
        for (const UserRecord& user : users) {
            const int vote = user.vote[slot];
            ASSERT_TRUE(vote >= 0 && vote <= kMaxChoices) << user.last_name << " slot " << slot << " vote " << vote;
            ++tally[vote];
        }
        const TopicRecord& topic = topics[slot];
        if (topic.in_use == 0) {
            EXPECT_EQ(tally[0], static_cast<int>(users.size())) << "votes for the free slot " << slot;
            continue;
        }
        for (int k = 0; k < kMaxChoices; ++k) {
            EXPECT_EQ(topic.choices[k].votes, tally[k + 1]) << "slot " << slot << " choice " << k + 1;
        }
        EXPECT_EQ(topic.total_votes, static_cast<int>(users.size()) - tally[0]) << "slot " << slot;
        EXPECT_EQ(topic.total_votes, sum_choice_votes(topic)) << "slot " << slot;
    }

    // Each caller's stored votes are the last ones its voters were told were stored, save
    // those for a topic deleted after. Two voters sharing a caller leave one of theirs.
    for (int caller = 0; caller < kCallers; ++caller) {
        const UserRecord* record = record_of(caller);
        ASSERT_NE(record, nullptr) << "no record for caller " << caller;
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            std::set<int> allowed;
            for (int voter = 0; voter < kVoters; ++voter) {
                if (caller_of(voter) != caller) continue;
                const auto found = reports[voter].last_stored.find(slot);
                if (found == reports[voter].last_stored.end()) continue;
                const bool same_topic_now =
                    topics[slot].in_use != 0 && topics[slot].topic_text == found->second.topic_text;
                allowed.insert(same_topic_now ? found->second.vote : 0);
            }
            if (allowed.empty()) allowed.insert(0);
            EXPECT_TRUE(allowed.contains(record->vote[slot]))
                << "caller " << caller << " slot " << slot << " holds " << record->vote[slot] << ", reported "
                << ::testing::PrintToString(allowed);
        }
    }

    // Every choice added is there once, where its voter was told it went; none beyond them.
    std::map<std::pair<int, std::string>, int> ideas_reported;  // (slot, line) -> choice number
    for (const VoterReport& report : reports) {
        for (const VoterReport::Idea& idea : report.ideas) {
            if (topics[idea.slot].in_use == 0 || topics[idea.slot].topic_text != idea.topic_text) continue;
            EXPECT_TRUE(ideas_reported.emplace(std::pair(idea.slot, idea.line), idea.vote).second) << idea.line;
        }
    }
    std::map<std::pair<int, std::string>, int> ideas_stored;
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        const TopicRecord& topic = topics[slot];
        if (topic.in_use == 0) continue;
        for (int k = 0; k < kMaxChoices; ++k) {
            const std::string& line = topic.choices[k].line1;
            if (k >= topic.choice_count) {
                EXPECT_EQ(line, "") << "slot " << slot << " choice " << k + 1 << " past the count";
            } else if (line.starts_with("Idea of")) {
                EXPECT_TRUE(ideas_stored.emplace(std::pair(slot, line), k + 1).second) << line << " twice";
            }
        }
    }
    EXPECT_EQ(ideas_stored, ideas_reported);
}

}  // namespace
}  // namespace plebix
