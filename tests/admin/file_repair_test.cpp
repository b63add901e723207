/*
 * Drives the repair command through AdminFixture and compares exit code, printed lines and file
 * bytes with exact expectations. SetUp writes a board whose counts already match its callers'
 * votes, so a test damages one part of it, runs repair, and can attribute the lines printed to
 * that damage. Where repair must refuse, the bytes of a file are read before the run and compared
 * afterwards, to show that a refusal comes before any writing. The two parameterised suites at the
 * end take a VOTES.DAT of the wrong length: one that is no board file, which is refused, and a
 * board's own, which is cut.
 */
#include "admin/file_repair.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "admin/admin_fixture.hpp"
#include "support/case_name.hpp"
#include "support/foreign_files.hpp"

namespace plebix::testing {
namespace {

class Repair : public AdminFixture {
protected:
    void SetUp() override {
        // The counts follow from the callers below: Ann and Bob chose Red and Cat chose Blue,
        // which gives 2 and 1, and Ann alone chose Pizza, which gives 1. Changing a vote or a
        // count here changes the lines the tests expect. Slot 1 stays free on purpose: the topic
        // in slot 2 is then printed as topic 2, since the printed number counts the topics in use
        // and not the slots.
        write_topics({{0, topic_with("Colour", {{"Red", 2}, {"Blue", 1}})},
                      {2, topic_with("Food", {{"Pizza", 1}, {"Soup", 0}})}});
        write_users({caller("Ann", "A", {{0, 1}, {2, 1}}), caller("Bob", "B", {{0, 1}}), caller("Cat", "C", {{0, 2}})});
    }
};

TEST_F(Repair, SaysSoWhenNothingNeedsChanging) {
    const std::string topics = file_bytes("VOTES.DAT");
    const std::string users = file_bytes("USER_IDX.DAT");
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Nothing needed changing.\n");
    EXPECT_EQ(file_bytes("VOTES.DAT"), topics);
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

TEST_F(Repair, RecountsFromTheCallersAndRewritesOnlyTheCountFields) {
    TopicRecord colour = topic_at(0);
    colour.choices[0].votes = 7;
    // Choice 5 has no text and lies beyond the topic's two choices, so no caller's vote can
    // account for its count. Repair must bring it to 0 as well, not stop at the choice count.
    colour.choices[4].votes = 2;
    colour.total_votes = 9;
    write_topics({{0, colour}, {2, topic_at(2)}});
    const std::string before = file_bytes("VOTES.DAT");

    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              "topic 1 (slot 0): choice 1 votes 7 -> 2\n"
              "topic 1 (slot 0): choice 5 votes 2 -> 0\n"
              "topic 1 (slot 0): total_votes 9 -> 3\n");
    const std::string after = file_bytes("VOTES.DAT");
    // The loop below indexes both strings up to after.size(), so a difference in length has to end
    // the test here.
    ASSERT_EQ(after.size(), before.size());
    // total_votes at 70, choice 1's votes at 109 + 130, choice 5's at 109 + 4 x 132 + 130.
    const std::vector<std::size_t> changed_fields{70, 239, 767};
    for (std::size_t at = 0; at < after.size(); ++at) {
        // A count takes two bytes, so a field at 70 covers bytes 70 and 71. Every byte outside the
        // three fields must be as it was, including the ones repair has no name for.
        const bool in_field = std::any_of(changed_fields.begin(), changed_fields.end(),
                                          [&](std::size_t field) { return at == field || at == field + 1; });
        if (!in_field) {
            ASSERT_EQ(after[at], before[at]) << "byte " << at;
        }
    }
    EXPECT_EQ(topic_at(0).choices[0].votes, 2);
    EXPECT_EQ(topic_at(0).total_votes, 3);
}

TEST_F(Repair, ClearsImpossibleVotesBeforeCounting) {
    // Food has two choices, so Ann's 3 is out of range. Once it is cleared nobody has voted on
    // Food, and Pizza's count drops from 1 to 0. Colour gets no line, because its three votes are
    // valid and still add up. A recount made before the clearing would work from votes that are
    // about to go.
    write_users({caller("Ann", "A", {{0, 1}, {2, 3}, {5, 1}}), caller("Bob", "B", {{0, 1}}),
                 caller("Cat", "C", {{0, 2}, {2, -4}})});
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              "USER_IDX.DAT record 1 (Ann A): vote 3 for slot 2 cleared: the topic has 2 choices\n"
              "USER_IDX.DAT record 1 (Ann A): vote 1 for slot 5 cleared: no topic in the slot\n"
              "USER_IDX.DAT record 3 (Cat C): vote -4 for slot 2 cleared: negative\n"
              "topic 2 (slot 2): choice 1 votes 1 -> 0\n"
              "topic 2 (slot 2): total_votes 1 -> 0\n");
    // The valid votes on slot 0 survive; a record loses just the votes that were reported.
    EXPECT_EQ(user_at(0), caller("Ann", "A", {{0, 1}}));
    EXPECT_EQ(user_at(2), caller("Cat", "C", {{0, 2}}));
}

TEST_F(Repair, GivesAnUntrustworthyChoiceCountTheChoicesThatHaveText) {
    TopicRecord colour = topic_at(0);
    // The topic has two choices with text, Red and Blue, so 300 becomes 2. The votes still match
    // that count, which is why no recount line follows.
    colour.choice_count = 300;
    write_topics({{0, colour}, {2, topic_at(2)}});
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.out, "topic 1 (slot 0): choice count 300 -> 2\n");
    EXPECT_EQ(topic_at(0).choice_count, 2);
}

TEST_F(Repair, LeavesDuplicateCallersAndSaysSo) {
    // Callers are compared without regard to case, so "bob b" matches Bob B in record 2. Blue then
    // has Cat's vote and this one, 2 in all, and the topic's total goes from 3 to 4.
    write_users({caller("Ann", "A", {{0, 1}, {2, 1}}), caller("Bob", "B", {{0, 1}}), caller("Cat", "C", {{0, 2}}),
                 caller("bob", "b", {{0, 2}})});
    const std::string users = file_bytes("USER_IDX.DAT");
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 0);
    // Both records' votes count until the sysop merges them.
    EXPECT_EQ(result.out,
              "USER_IDX.DAT record 4 (bob b) is the same caller as record 2; left as it is\n"
              "topic 1 (slot 0): choice 2 votes 1 -> 2\n"
              "topic 1 (slot 0): total_votes 3 -> 4\n");
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

TEST_F(Repair, RefusesWithoutATopicFile) {
    std::filesystem::remove(scratch.path() / "VOTES.DAT");
    const std::string users = file_bytes("USER_IDX.DAT");
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "VOTES.DAT: missing; nothing repaired\n");
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

TEST_F(Repair, RefusesWithoutAUserFile) {
    std::filesystem::remove(scratch.path() / "USER_IDX.DAT");
    const std::string topics = file_bytes("VOTES.DAT");
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "USER_IDX.DAT: missing; nothing repaired\n");
    EXPECT_EQ(file_bytes("VOTES.DAT"), topics);
    // Looking for the missing file must not create an empty one; with no callers in it, a later
    // repair would recount every topic to 0.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "USER_IDX.DAT"));
}

TEST_F(Repair, RefusesATopicFileWithoutAWholeRecord) {
    // 100 bytes are less than one 3409-byte record, so there is no topic to recount.
    scratch.write("VOTES.DAT", std::string(100, '\0'));
    const std::string users = file_bytes("USER_IDX.DAT");
    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "VOTES.DAT: holds no whole record; nothing repaired\n");
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

// ---- A VOTES.DAT that is not a whole number of topic records --------------------------

struct PartRecordCase {
    const char* name;
    bool linked = false;  // VOTES.DAT is a symlink to the file
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the struct. A failure then shows the case's name instead of the struct's bytes.
void PrintTo(const PartRecordCase& part, std::ostream* out) { *out << part.name; }

class RepairOfPartRecords : public Repair, public ::testing::WithParamInterface<PartRecordCase> {};

// A file that is no board file (its records do not read as topic records) is cut by no
// repair, and nothing is written into either file.
TEST_P(RepairOfPartRecords, IsRefusedInOneLineWithNothingWritten) {
    const std::string bytes = passwd_like();
    const std::string target = GetParam().linked ? "elsewhere" : "VOTES.DAT";
    scratch.write(target, bytes);
    if (GetParam().linked) {
        // SetUp has already put a VOTES.DAT here, and create_symlink fails if the name is taken.
        std::filesystem::remove(scratch.path() / "VOTES.DAT");
        std::filesystem::create_symlink(scratch.path() / target, scratch.path() / "VOTES.DAT");
    }
    const std::string users = file_bytes("USER_IDX.DAT");

    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "VOTES.DAT could not be written: its " + std::to_string(bytes.size()) +
                              " bytes are not a whole number of 3409-byte topic records; nothing repaired\n");
    // Reads the link's target by its own name, so a write that went through the symlink would show
    // up.
    EXPECT_EQ(file_bytes(target), bytes);
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

INSTANTIATE_TEST_SUITE_P(Files, RepairOfPartRecords,
                         ::testing::Values(PartRecordCase{"SymlinkToAPasswdLikeFile", true},
                                           PartRecordCase{"APasswdLikeFile"}),
                         CaseName{});

// A board's own VOTES.DAT with a part record, or records past the 50th: they are put
// aside, and the recount goes on as on any board.
struct BoardTailCase {
    const char* name;
    // Whole records in the file, counted from slot 0; part_bytes more bytes follow them.
    int records;
    int part_bytes;
    std::string first_line;
};

void PrintTo(const BoardTailCase& tail, std::ostream* out) { *out << tail.name; }

class RepairOfABoardsTail : public Repair, public ::testing::WithParamInterface<BoardTailCase> {};

TEST_P(RepairOfABoardsTail, PutsItAsideAndRecounts) {
    const BoardTailCase& c = GetParam();
    TopicRecord colour = topic_at(0);
    colour.total_votes = 9;
    write_topics({{0, colour}, {2, topic_at(2)}}, c.records);
    // What lies beyond 50 x 3409 = 170,450 bytes. With exactly 50 records the substr is empty and
    // the tail is the 100 added bytes; with 53 records it is 3 x 3409 = 10,227 bytes. It has to be
    // read before the next statement appends the part record, or those bytes would be counted
    // twice.
    const std::string tail = file_bytes("VOTES.DAT").substr(kMaxTopics * kTopicRecordSize) +
                             std::string(static_cast<std::size_t>(c.part_bytes), '\x01');
    scratch.write("VOTES.DAT", file_bytes("VOTES.DAT") + std::string(static_cast<std::size_t>(c.part_bytes), '\x01'));

    const AdminRun result = run({"repair"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.first_line + "\ntopic 1 (slot 0): total_votes 9 -> 3\n");
    EXPECT_EQ(file_bytes("VOTES.DAT").size(), std::size_t{kMaxTopics} * kTopicRecordSize);
    EXPECT_EQ(topic_at(0).total_votes, 3);
    // The bytes cut off must be kept in full. The file name carries a UTC time, so it can be
    // predicted only because the run's clock stands still.
    EXPECT_EQ(file_bytes("VOTES.DAT.cut-20261224T213000Z"), tail);
    EXPECT_EQ(run({"check"}).out, "No problems found.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, RepairOfABoardsTail,
    ::testing::Values(BoardTailCase{"APartRecord", kMaxTopics, 100,
                                    "VOTES.DAT: the 100 bytes after its last whole record put aside in "
                                    "VOTES.DAT.cut-20261224T213000Z; VOTES.DAT cut to 50 records"},
                      BoardTailCase{"ThreeRecordsPastTheFiftieth", kMaxTopics + 3, 0,
                                    "VOTES.DAT: the 3 records past the 50th put aside in "
                                    "VOTES.DAT.cut-20261224T213000Z; VOTES.DAT cut to 50 records"}),
    CaseName{});

}  // namespace
}  // namespace plebix::testing
