/*
 * Writes the two data files of a small board, damages them in one way per case, and compares the
 * lines check reports, in order, with the expected ones. The same list of cases serves two tests:
 * one compares what check_data_files and the check command find, the other runs repair first and
 * looks at what is still found. A case changes a BoardFiles in memory and write() turns it into
 * files, so damage has to be applied before that call. Further tests cover absent, empty, garbage
 * and unreadable files.
 */
#include "admin/file_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "admin/admin_fixture.hpp"
#include "support/case_name.hpp"

namespace plebix::testing {
namespace {

// The files of a small board, sound to begin with; each case damages them one way.
struct BoardFiles {
    // Counts here agree with the users below, and a change to one needs the same in the other: for
    // Colour, Ann and Bob chose 1 and Cat chose 2, giving Red 2 and Blue 1; for Food only Ann
    // voted, giving Pizza 1. Otherwise cases would report lines beyond their own damage.
    std::map<int, TopicRecord> topics{{0, topic_with("Colour", {{"Red", 2}, {"Blue", 1}})},
                                      {1, topic_with("Food", {{"Pizza", 1}, {"Soup", 0}})}};
    int records = kMaxTopics;
    // Bytes put after the last record, to make a file whose length is not a whole number of
    // records.
    std::string topic_tail;
    bool topic_file = true;
    std::vector<UserRecord> users{caller("Ann", "A", {{0, 1}, {1, 1}}), caller("Bob", "B", {{0, 1}}),
                                  caller("Cat", "C", {{0, 2}})};
    std::string user_tail;
    // False leaves USER_IDX.DAT out, which is not the same as having no users: repair ends with
    // code 1 when the file is absent, but with an empty one it succeeds and settles the counts.
    bool user_file = true;
};

struct DamageCase {
    const char* name;
    std::function<void(BoardFiles&)> damage;
    // Compared as a whole list, so order and wording count: in the cases below, lines on VOTES.DAT
    // and its topics stand before those on the callers.
    std::vector<std::string> problems;
    // What check still finds once repair has run: what repair leaves to the sysop.
    std::vector<std::string> after_repair;
    int repair_code = 0;
};

// TEST_F tests share this fixture with the TEST_P ones; they have no parameter, so GetParam() must
// not be called in them or in the helpers here.
class CheckFinds : public AdminFixture, public ::testing::WithParamInterface<DamageCase> {
protected:
    // The tails are added by reading back what the fixture wrote and writing it again with the
    // extra bytes, so they come after the last whole record.
    void write(const BoardFiles& files) {
        if (files.topic_file) {
            write_topics(files.topics, files.records);
            scratch.write("VOTES.DAT", file_bytes("VOTES.DAT") + files.topic_tail);
        }
        if (files.user_file) {
            write_users(files.users);
            scratch.write("USER_IDX.DAT", file_bytes("USER_IDX.DAT") + files.user_tail);
        }
    }
    // Calls the function itself, with no command line in between, and gives back the bare lines;
    // going through run() adds the exit code and the printed text.
    std::vector<std::string> check() {
        WaitingHooks hooks(waits);
        return check_data_files(scratch.path(), hooks);
    }
    std::ostringstream waits;
};

TEST_F(CheckFinds, NothingInSoundFiles) {
    write(BoardFiles{});
    EXPECT_EQ(check(), std::vector<std::string>{});
    const AdminRun result = run({"check"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "No problems found.\n");
}

// USER_IDX.DAT is absent here and nothing is reported: the counts are 0, so there is no vote that
// callers would have to account for. With counts, as in no_user_file, its absence shows up as
// differences.
TEST_F(CheckFinds, NothingWhenNoCallerHasRunTheDoorYet) {
    write_topics({{3, topic_with("Fresh", {{"Yes", 0}, {"No", 0}})}});
    EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_P(CheckFinds, EachKindOfDamage) {
    BoardFiles files;
    GetParam().damage(files);
    write(files);
    EXPECT_EQ(check(), GetParam().problems);

    const AdminRun result = run({"check"});
    EXPECT_EQ(result.code, 1);
    std::string lines;
    for (const std::string& line : GetParam().problems) lines += line + "\n";
    // A board without USER_IDX.DAT also lacks what every node needs, which check says last.
    if (!files.user_file) {
        lines +=
            "USER_IDX.DAT is missing: the first caller's node would make it with that node's own user and "
            "mode, and other nodes could not write it; run: cd " +
            scratch.path().string() + " && plebix-admin init\n";
    }
    EXPECT_EQ(result.out, lines);
}

TEST_P(CheckFinds, OnlyWhatRepairLeavesAloneOnceRepaired) {
    BoardFiles files;
    GetParam().damage(files);
    write(files);
    const AdminRun repaired = run({"repair"});
    EXPECT_EQ(repaired.code, GetParam().repair_code) << repaired.err;
    // Judged by a new check rather than by what repair prints, which is only shown when the
    // comparison fails.
    EXPECT_EQ(check(), GetParam().after_repair) << repaired.out;
}

const std::string kMissing = "VOTES.DAT: missing (plebix-admin init creates it)";

// In a message the topic number counts topics in use from 1 and the slot counts from 0, so slot 1
// is topic 2 here. Sums take in defined choices only: with a choice count of -5 none is defined,
// the sum is 0, and the callers' votes for the topic are faults too. Repair settles counts and
// votes but leaves absent records, a user fragment, a duplicate caller and an empty first line as
// they are.
INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, CheckFinds,
    ::testing::Values(DamageCase{"ten_records",
                                 [](BoardFiles& f) { f.records = 10; },
                                 {"VOTES.DAT: 10 records, not 50"},
                                 {"VOTES.DAT: 10 records, not 50"}},
                      DamageCase{"sixty_records",
                                 [](BoardFiles& f) { f.records = 60; },
                                 {"VOTES.DAT: 60 records, not 50 (plebix-admin repair puts those past the 50th aside)"},
                                 {}},
                      DamageCase{
                          "topic_fragment",
                          [](BoardFiles& f) { f.topic_tail = std::string(100, 'x'); },
                          {"VOTES.DAT: 100 bytes after the last whole record (plebix-admin repair puts them aside)"},
                          {}},
                      DamageCase{"user_fragment",
                                 [](BoardFiles& f) { f.user_tail = std::string(100, '\xFF'); },
                                 {"USER_IDX.DAT: 100 bytes after the last whole record"},
                                 {"USER_IDX.DAT: 100 bytes after the last whole record"}},
                      DamageCase{"choice_count_300",
                                 [](BoardFiles& f) { f.topics[0].choice_count = 300; },
                                 {"topic 1 (slot 0): choice count 300 is outside 0-25"},
                                 {}},
                      DamageCase{"choice_count_negative",
                                 [](BoardFiles& f) { f.topics[0].choice_count = -5; },
                                 {"topic 1 (slot 0): choice count -5 is outside 0-25",
                                  "topic 1 (slot 0): choice 1 is not defined but has a count of 2",
                                  "topic 1 (slot 0): choice 2 is not defined but has a count of 1",
                                  "topic 1 (slot 0): choice counts add up to 0, total_votes is 3",
                                  "topic 1 (slot 0): total_votes is 3, USER_IDX.DAT has votes from 0 callers",
                                  "USER_IDX.DAT record 1 (Ann A): vote 1 for slot 0: the topic has 0 choices",
                                  "USER_IDX.DAT record 2 (Bob B): vote 1 for slot 0: the topic has 0 choices",
                                  "USER_IDX.DAT record 3 (Cat C): vote 2 for slot 0: the topic has 0 choices"},
                                 {}},
                      DamageCase{"negative_count",
                                 [](BoardFiles& f) { f.topics[0].choices[1].votes = -5; },
                                 {"topic 1 (slot 0): choice 2 has a count of -5",
                                  "topic 1 (slot 0): choice counts add up to -3, total_votes is 3"},
                                 {}},
                      DamageCase{"counts_do_not_add_up",
                                 [](BoardFiles& f) { f.topics[0].total_votes = 4; },
                                 {"topic 1 (slot 0): choice counts add up to 3, total_votes is 4",
                                  "topic 1 (slot 0): total_votes is 4, USER_IDX.DAT has votes from 3 callers"},
                                 {}},
                      DamageCase{"count_differs_from_callers",
                                 [](BoardFiles& f) {
                                     // Red 3 and Blue 1 do add up to the new total of 4, so the
                                     // sum is not reported; only the comparison with the callers'
                                     // votes, 2 and 1, shows the fault.
                                     f.topics[0].choices[0].votes = 3;
                                     f.topics[0].total_votes = 4;
                                 },
                                 {"topic 1 (slot 0): choice 1 has a count of 3, USER_IDX.DAT has 2 votes for it",
                                  "topic 1 (slot 0): total_votes is 4, USER_IDX.DAT has votes from 3 callers"},
                                 {}},
                      DamageCase{"count_for_undefined_choice",
                                 [](BoardFiles& f) {
                                     // Index 5 is choice 6, past the two defined. Its vote is part
                                     // of the total of 2 but not of the sum, which stays 1, and
                                     // Ann is the one caller who voted here.
                                     f.topics[1].choices[5].votes = 1;
                                     f.topics[1].total_votes = 2;
                                 },
                                 {"topic 2 (slot 1): choice 6 is not defined but has a count of 1",
                                  "topic 2 (slot 1): choice counts add up to 1, total_votes is 2",
                                  "topic 2 (slot 1): total_votes is 2, USER_IDX.DAT has votes from 1 caller"},
                                 {}},
                      DamageCase{"vote_above_choice_count",
                                 [](BoardFiles& f) { f.users[2].vote[1] = 3; },
                                 {"USER_IDX.DAT record 3 (Cat C): vote 3 for slot 1: the topic has 2 choices"},
                                 {}},
                      DamageCase{"vote_negative",
                                 [](BoardFiles& f) { f.users[1].vote[1] = -1; },
                                 {"USER_IDX.DAT record 2 (Bob B): vote -1 for slot 1: negative"},
                                 {}},
                      DamageCase{"vote_above_25",
                                 [](BoardFiles& f) { f.users[1].vote[1] = 26; },
                                 {"USER_IDX.DAT record 2 (Bob B): vote 26 for slot 1: above 25"},
                                 {}},
                      DamageCase{"vote_for_free_slot",
                                 [](BoardFiles& f) { f.users[1].vote[7] = 1; },
                                 {"USER_IDX.DAT record 2 (Bob B): vote 1 for slot 7: no topic in the slot"},
                                 {}},
                      DamageCase{"vote_past_a_short_file",
                                 [](BoardFiles& f) {
                                     // Ten records hold slots 0 to 9, so slot 12 has no topic.
                                     // Repair clears the vote but does not lengthen the file, so
                                     // the first line remains.
                                     f.records = 10;
                                     f.users[1].vote[12] = 1;
                                 },
                                 {"VOTES.DAT: 10 records, not 50",
                                  "USER_IDX.DAT record 2 (Bob B): vote 1 for slot 12: no topic in the slot"},
                                 {"VOTES.DAT: 10 records, not 50"}},
                      DamageCase{"vote_for_deleted_topic",
                                 [](BoardFiles& f) { f.topics[1].in_use = 0; },
                                 {"USER_IDX.DAT record 1 (Ann A): vote 1 for slot 1: no topic in the slot"},
                                 {}},
                      DamageCase{"duplicate_caller",
                                 [](BoardFiles& f) { f.users.push_back(caller("ANN", "a", {})); },
                                 {"USER_IDX.DAT record 4 (ANN a) is the same caller as record 1"},
                                 {"USER_IDX.DAT record 4 (ANN a) is the same caller as record 1"}},
                      DamageCase{"empty_first_line",
                                 [](BoardFiles& f) { f.topics[1].choices[1].line1.clear(); },
                                 {"topic 2 (slot 1): choice 2 has an empty first line"},
                                 {"topic 2 (slot 1): choice 2 has an empty first line"}},
                      DamageCase{"no_user_file",
                                 [](BoardFiles& f) { f.user_file = false; },
                                 {"topic 1 (slot 0): choice 1 has a count of 2, USER_IDX.DAT has 0 votes for it",
                                  "topic 1 (slot 0): choice 2 has a count of 1, USER_IDX.DAT has 0 votes for it",
                                  "topic 1 (slot 0): total_votes is 3, USER_IDX.DAT has votes from 0 callers",
                                  "topic 2 (slot 1): choice 1 has a count of 1, USER_IDX.DAT has 0 votes for it",
                                  "topic 2 (slot 1): total_votes is 1, USER_IDX.DAT has votes from 0 callers"},
                                 {"topic 1 (slot 0): choice 1 has a count of 2, USER_IDX.DAT has 0 votes for it",
                                  "topic 1 (slot 0): choice 2 has a count of 1, USER_IDX.DAT has 0 votes for it",
                                  "topic 1 (slot 0): total_votes is 3, USER_IDX.DAT has votes from 0 callers",
                                  "topic 2 (slot 1): choice 1 has a count of 1, USER_IDX.DAT has 0 votes for it",
                                  "topic 2 (slot 1): total_votes is 1, USER_IDX.DAT has votes from 0 callers"},
                                 1},
                      DamageCase{"empty_user_file",
                                 [](BoardFiles& f) { f.users.clear(); },
                                 {"topic 1 (slot 0): choice 1 has a count of 2, USER_IDX.DAT has 0 votes for it",
                                  "topic 1 (slot 0): choice 2 has a count of 1, USER_IDX.DAT has 0 votes for it",
                                  "topic 1 (slot 0): total_votes is 3, USER_IDX.DAT has votes from 0 callers",
                                  "topic 2 (slot 1): choice 1 has a count of 1, USER_IDX.DAT has 0 votes for it",
                                  "topic 2 (slot 1): total_votes is 1, USER_IDX.DAT has votes from 0 callers"},
                                 {}}),
    CaseName{});

TEST_F(CheckFinds, AMissingTopicFileAndEveryVoteThatHasNoTopic) {
    // Only the users are written. An absent VOTES.DAT does not end the check: votes are still
    // looked at, as on a board with no topics.
    write_users({caller("Ann", "A", {{0, 1}})});
    EXPECT_EQ(check(), (std::vector<std::string>{
                           kMissing, "USER_IDX.DAT record 1 (Ann A): vote 1 for slot 0: no topic in the slot"}));
}

TEST_F(CheckFinds, AnEmptyTopicFile) {
    scratch.write("VOTES.DAT", "");
    EXPECT_EQ(check(), std::vector<std::string>{"VOTES.DAT: 0 records, not 50"});
}

TEST_F(CheckFinds, ShowsNamesWithoutControlBytes) {
    // An empty map still writes a VOTES.DAT of full length with its slots free, so the vote is the
    // only problem.
    write_topics({});
    // ESC, CR and LF are dropped from the name as shown, while the printable rest of the sequence
    // stays, which is why [2J stands before Eve.
    write_users({caller("\x1B[2JEve", "E\r\n", {{4, 1}})});
    EXPECT_EQ(check(),
              std::vector<std::string>{"USER_IDX.DAT record 1 ([2JEve E): vote 1 for slot 4: no topic in the slot"});
}

// Files no one would write on purpose: check must read them, say something and not crash;
// repair must leave them as consistent as their lengths allow.
TEST_F(CheckFinds, ProblemsInGarbageFilesThatRepairCanSettle) {
    scratch.write("VOTES.DAT", std::string(kMaxTopics * kTopicRecordSize, '\xFF'));
    scratch.write("USER_IDX.DAT", std::string(3 * kUserRecordSize, '\xFF'));
    EXPECT_FALSE(check().empty());
    const AdminRun repaired = run({"repair"});
    EXPECT_EQ(repaired.code, 0) << repaired.err;
    // Three records of the same garbage name are one caller three times, which is the sysop's to settle.
    const std::vector<std::string> left = check();
    // Records 2 and 3 are each matched with the first, not with one another, which gives two lines
    // for three equal names.
    ASSERT_EQ(left.size(), 2u);
    for (const std::string& line : left) EXPECT_TRUE(line.ends_with("is the same caller as record 1")) << line;
}

// A file that says it is longer than it is, so that a read of its records fails part-way
// with ENODATA: a sysfs attribute, a page long whatever it holds. Empty when none is found.
std::filesystem::path short_reading_file() {
    for (const char* path : {"/sys/kernel/uevent_seqnum", "/sys/devices/system/cpu/online",
                             "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        std::error_code error;
        // file_size gives the largest value when it fails, which would pass the size test, so
        // error is looked at after that call. The size has to reach one record, or no whole record
        // would be expected in the file.
        if (std::filesystem::is_regular_file(path, error) &&
            std::filesystem::file_size(path, error) >= kTopicRecordSize && !error) {
            return path;
        }
    }
    return {};
}

TEST_F(CheckFinds, AFileThatCannotBeReadNamedWithTheReason) {
    const std::filesystem::path unreadable = short_reading_file();
    // These files come from the Linux kernel and may be absent where the tests run, so the test is
    // then skipped, not failed.
    if (unreadable.empty()) GTEST_SKIP() << "no sysfs file to read";
    for (const std::string name : {"VOTES.DAT", "USER_IDX.DAT"}) {
        SCOPED_TRACE(name);
        // The link of the last round goes first, or the board would be written through it.
        std::filesystem::remove(scratch.path() / "VOTES.DAT");
        std::filesystem::remove(scratch.path() / "USER_IDX.DAT");
        write(BoardFiles{});
        // The board is written sound first so that the other file stays readable and correct; then
        // this one gives way to a link to the unreadable file.
        std::filesystem::remove(scratch.path() / name);
        std::filesystem::create_symlink(unreadable, scratch.path() / name);
        // Exactly one line: when a file cannot be read, the other is not compared with it, which
        // would report differences that come from the failed read alone. The reason is the
        // system's text for ENODATA.
        EXPECT_EQ(check(), std::vector<std::string>{name + " could not be read: No data available"});
    }
}

}  // namespace
}  // namespace plebix::testing
