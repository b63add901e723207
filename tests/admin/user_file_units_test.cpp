// How check and repair take USER_IDX.DAT's records: runs of identical nameless records
// as one, callers told apart by hash and then by name, the place where the records stop
// lining up, and a report longer than memory holds.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "admin/admin_fixture.hpp"
#include "admin/caller_table.hpp"
#include "admin/file_check.hpp"
#include "admin/spilled_lines.hpp"
#include "support/case_name.hpp"

namespace plebix::testing {
namespace {

// Gives a record as the bytes it has on disk, so that a whole file can be put together by joining
// strings.
std::string image_bytes(const UserRecord& user) {
    const UserImage image = encode_user(user);
    return {image.begin(), image.end()};
}

// No name and no votes, all zero bytes. A hole in a file reads the same, which is why the layouts
// below can mix the two.
const std::string kNameless(kUserRecordSize, '\0');

class UserFileUnits : public AdminFixture {
protected:
    // Calls the check directly, not through the command, to get its findings as separate lines.
    // What the hooks write about waiting goes to a local stream and is dropped.
    std::vector<std::string> check() {
        std::ostringstream waits;
        WaitingHooks hooks(waits);
        return check_data_files(scratch.path(), hooks);
    }
    // A board whose one topic in slot 0 has the counts of Ann's and Bob's votes.
    void write_board(const std::string& users) {
        // One vote for each choice, as Ann and Bob cast them. With the counts right, the lines a
        // test sees are about the caller records alone.
        write_topics({{0, topic_with("Pets", {{"Cats", 1}, {"Dogs", 1}})}});
        scratch.write("USER_IDX.DAT", users);
    }
};

// Four nameless records after the first, however they lie in the file.
struct RunCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    // Fits the layouts with Ann and Bob first, five nameless records and then Cat. Records are
    // numbered from 1, so the first nameless one is record 3 and the four that repeat it are 4 to
    // 7.
    std::string said = "USER_IDX.DAT records 4-7 (4 identical records with no name) are the same caller as record 3";
};

class NamelessRun : public UserFileUnits, public ::testing::WithParamInterface<RunCase> {};

TEST_P(NamelessRun, IsOneLineWithItsCount) {
    // Writes the topics and an empty user file, which the case then fills with its own layout.
    write_board("");
    GetParam().make(scratch.path() / "USER_IDX.DAT");
    const std::string& line = GetParam().said;
    EXPECT_EQ(check(), std::vector<std::string>{line});
    const AdminRun repaired = run({"repair"});
    EXPECT_EQ(repaired.code, 0) << repaired.err;
    // Identical nameless records are reported but not removed, so repair still ends with nothing
    // changed.
    EXPECT_EQ(repaired.out, line + "; left as it is\nNothing needed changing.\n");
}

// The file is opened without truncating it, so several calls build up one file. Writing past the
// end leaves a hole that reads as zeros, and a length given at the end can add one after the last
// bytes.
void write_at(const std::filesystem::path& path, off_t offset, const std::string& bytes, off_t length = -1) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    // Without a length, -1, the file ends where the written bytes end.
    if (length >= 0) {
        ASSERT_EQ(::ftruncate(fd, length), 0);
    }
    ::close(fd);
}

// Ann takes choice 1 and Bob choice 2 of the topic in slot 0, which is what write_board counts.
const std::string kAnnAndBob =
    image_bytes(caller("Ann", "Lee", {{0, 1}})) + image_bytes(caller("Bob", "Ray", {{0, 2}}));
const std::string kCat = image_bytes(caller("Cat", "Fox", {}));
constexpr off_t kRecord = kUserRecordSize;

// The same run is made from written zeros, from a hole, and from both, since a reader that skips
// holes must count them like written records. The last two cases put the run at the file's end and
// at its start, which moves the record numbers: a file that starts with five nameless records has
// its run at 2 to 5.
INSTANTIATE_TEST_SUITE_P(
    Layouts, NamelessRun,
    ::testing::Values(
        RunCase{"written_zeros",
                [](const auto& path) {
                    write_at(path, 0, kAnnAndBob);
                    // Indexes 2 to 6 are records 3 to 7; Cat at index 7 is record 8.
                    for (int i = 0; i < 5; ++i) write_at(path, (2 + i) * kRecord, kNameless);
                    write_at(path, 7 * kRecord, kCat);
                }},
        RunCase{"a_hole",
                [](const auto& path) {
                    write_at(path, 0, kAnnAndBob);
                    write_at(path, 7 * kRecord, kCat);
                }},
        RunCase{"zeros_then_a_hole_then_zeros",
                [](const auto& path) {
                    write_at(path, 0, kAnnAndBob + kNameless);
                    // Record 3 is written, 4 to 6 are a hole, and 7 is written again with Cat
                    // after it. The run has to go on across both edges of the hole.
                    write_at(path, 6 * kRecord, kNameless + kCat);
                }},
        RunCase{"a_hole_at_the_end",
                [](const auto& path) { write_at(path, 0, kAnnAndBob + kCat + kNameless, 8 * kRecord); },
                "USER_IDX.DAT records 5-8 (4 identical records with no name) are the same caller as record 4"},
        RunCase{"a_hole_at_the_start",
                [](const auto& path) {
                    // Ann and Bob's votes go after the nameless records; the run begins the file.
                    write_at(path, 5 * kRecord, kCat + kAnnAndBob);
                },
                "USER_IDX.DAT records 2-5 (4 identical records with no name) are the same caller as record 1"}),
    CaseName{});

TEST_F(UserFileUnits, ARunAfterAnotherNamelessCallerIsThatCallerAgain) {
    const std::string voted = image_bytes(caller("", "", {{0, 1}}));
    write_topics({{0, topic_with("Pets", {{"Cats", 2}, {"Dogs", 1}})}});
    // Record 3 is nameless but has voted, 4 to 6 are all zero, and 7 repeats record 3. The name
    // alone decides who a caller is, so all of them are the same as record 3 whatever their votes.
    scratch.write("USER_IDX.DAT", kAnnAndBob + voted + kNameless + kNameless + kNameless + voted);
    // Repeated callers still count in the sums: Ann, record 3 and record 7 make three votes for
    // choice 1, and Bob makes four callers. The topic says 2 and 3.
    EXPECT_EQ(check(),
              (std::vector<std::string>{
                  "topic 1 (slot 0): choice 1 has a count of 2, USER_IDX.DAT has 3 votes for it",
                  "topic 1 (slot 0): total_votes is 3, USER_IDX.DAT has votes from 4 callers",
                  "USER_IDX.DAT records 4-6 (3 identical records with no name) are the same caller as record 3",
                  "USER_IDX.DAT record 7 () is the same caller as record 3",
              }));
}

TEST_F(UserFileUnits, AFaultyVoteInARunIsOneLineAndRepairClearsItInEveryRecord) {
    // 25 is the highest vote allowed, so 30 is a fault in each of the three records.
    const UserRecord nameless = caller("", "", {{2, 30}});
    const std::string three = image_bytes(nameless) + image_bytes(nameless) + image_bytes(nameless);
    write_board(kAnnAndBob + three + kCat);
    // The two lines cover different records: the faulty vote is in 3 to 5, while only 4 and 5
    // repeat an earlier caller.
    EXPECT_EQ(check(),
              (std::vector<std::string>{
                  "USER_IDX.DAT records 3-5 (3 identical records with no name): vote 30 for slot 2: above 25",
                  "USER_IDX.DAT records 4-5 (2 identical records with no name) are the same caller as record 3",
              }));
    const AdminRun repaired = run({"repair"});
    EXPECT_EQ(repaired.code, 0) << repaired.err;
    EXPECT_EQ(
        repaired.out,
        "USER_IDX.DAT records 4-5 (2 identical records with no name) are the same caller as record 3; left as it is\n"
        "USER_IDX.DAT records 3-5 (3 identical records with no name): vote 30 for slot 2 cleared: above 25\n");
    // The faulty vote was all that set these records apart from empty ones, so clearing it leaves
    // zeros; the named callers around them are untouched.
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), kAnnAndBob + kNameless + kNameless + kNameless + kCat);
}

TEST_F(UserFileUnits, NamelessRecordsThatDifferAreNoRun) {
    // With Ann on choice 1, Bob on 2 and one nameless vote for each, the counts are two and two,
    // so no line about the topic is added.
    write_topics({{0, topic_with("Pets", {{"Cats", 2}, {"Dogs", 2}})}});
    scratch.write("USER_IDX.DAT",
                  kAnnAndBob + image_bytes(caller("", "", {{0, 1}})) + image_bytes(caller("", "", {{0, 2}})));
    // Different votes make the bytes differ, so record 4 is named by itself and not as a run; it
    // is still the same caller, having the same empty name.
    EXPECT_EQ(check(), std::vector<std::string>{"USER_IDX.DAT record 4 () is the same caller as record 3"});
}

// Eight callers who voted, their file damaged one way; what check says of the alignment.
struct AlignmentCase {
    const char* name;
    // Takes the sound file by value and gives back the damaged one, so no case can affect another.
    std::function<std::string(std::string)> damage;
    std::vector<std::string> said;  // the lines about where the records stop lining up
};

class Alignment : public UserFileUnits, public ::testing::WithParamInterface<AlignmentCase> {};

std::string eight_callers() {
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        // The votes alternate between choices 1 and 2, four of each, as the topic in slot 0 counts
        // them. The second vote is in slot 49, the last of the fifty.
        bytes +=
            image_bytes(caller("Caller" + std::to_string(i), "Family" + std::to_string(i), {{0, 1 + i % 2}, {49, 2}}));
    }
    return bytes;
}

TEST_P(Alignment, IsSaidWhereTheRecordsStopLiningUp) {
    write_topics({{0, topic_with("Pets", {{"Cats", 4}, {"Dogs", 4}})}});
    scratch.write("USER_IDX.DAT", GetParam().damage(eight_callers()));
    std::vector<std::string> said;
    for (const std::string& line : check()) {
        // The colon after the file name marks the lines about the file as a whole. Findings about
        // single records have no colon there and are left out.
        if (line.starts_with("USER_IDX.DAT: record")) said.push_back(line);
    }
    EXPECT_EQ(said, GetParam().said);
}

// A record is 172 bytes, so record 3 begins at 344 and record 4 at 516. Ten bytes put in before
// record 3 move record 4 to 526, and six cut away move it to 510. After 2000 bytes put in at 688
// the records go on at 2688. The garbage after eight callers begins at 1376, and no caller follows
// it to line up with.
INSTANTIATE_TEST_SUITE_P(
    Damage, Alignment,
    ::testing::Values(
        AlignmentCase{"none", [](std::string b) { return b; }, {}},
        // Record 3 reads as a caller "xxxxxxxxxxCaller2"; the next one gives the shift away.
        AlignmentCase{"ten_bytes_put_before_record_3",
                      [](std::string b) { return b.insert(2 * kUserRecordSize, 10, 'x'); },
                      {"USER_IDX.DAT: record 4 at offset 516 does not decode as a caller; the records line up "
                       "again from offset 526"}},
        AlignmentCase{"ten_zero_bytes_put_before_record_3",
                      [](std::string b) { return b.insert(2 * kUserRecordSize, 10, '\0'); },
                      {"USER_IDX.DAT: record 3 at offset 344 does not decode as a caller; the records line up "
                       "again from offset 354"}},
        AlignmentCase{"ten_bytes_put_among_the_votes_of_record_3",
                      [](std::string b) { return b.insert(2 * kUserRecordSize + 100, 10, 'x'); },
                      {"USER_IDX.DAT: record 3 at offset 344 does not decode as a caller; the records line up "
                       "again from offset 526"}},
        AlignmentCase{"six_bytes_cut_from_record_3",
                      [](std::string b) { return b.erase(2 * kUserRecordSize, 6); },
                      {"USER_IDX.DAT: record 3 at offset 344 does not decode as a caller; the records line up "
                       "again from offset 510"}},
        AlignmentCase{"two_kilobytes_put_before_record_5",
                      [](std::string b) { return b.insert(4 * kUserRecordSize, 2000, '\xEE'); },
                      {"USER_IDX.DAT: record 5 at offset 688 does not decode as a caller; the records line up "
                       "again from offset 2688"}},
        AlignmentCase{"garbage_after_the_callers",
                      [](std::string b) { return b + std::string(20 * kUserRecordSize, '\xEE'); },
                      {"USER_IDX.DAT: record 9 at offset 1376 does not decode as a caller; the records do not "
                       "line up again within 65536 bytes after it"}},
        AlignmentCase{"one_record_with_an_impossible_vote",
                      [](std::string b) {
                          // The record is faulty but still in its place, with the next one lined
                          // up behind it, so nothing is said about alignment.
                          b[3 * kUserRecordSize + vote_offset(7)] = 30;
                          return b;
                      },
                      {}},
        AlignmentCase{
            "one_record_overwritten_with_garbage",
            [](std::string b) { return b.replace(3 * kUserRecordSize, kUserRecordSize, kUserRecordSize, '\xEE'); },
            {}},
        AlignmentCase{"the_last_two_records_garbage",
                      [](std::string b) {
                          // Two unreadable records at the end are not enough to say that the
                          // records stop lining up; the twenty in the case above are.
                          return b.replace(6 * kUserRecordSize, 2 * kUserRecordSize, 2 * kUserRecordSize, '\xEE');
                      },
                      {}}),
    CaseName{});

// Past the place the "votes" are parts of names: clearing them would lose what putting
// the records back in line could save.
TEST_F(UserFileUnits, RepairIsRefusedWhereTheRecordsStopLiningUp) {
    write_topics({{0, topic_with("Pets", {{"Cats", 4}, {"Dogs", 4}})}});
    std::string users = eight_callers();
    // The same damage as in the first shifted case, so the place named is record 4 at 516, with
    // the records in line again from 526.
    users.insert(2 * kUserRecordSize, 10, 'x');
    scratch.write("USER_IDX.DAT", users);
    const std::string said =
        "USER_IDX.DAT: record 4 at offset 516 does not decode as a caller; the records line up "
        "again from offset 526";
    const AdminRun repaired = run({"repair"});
    EXPECT_EQ(repaired.code, 1);
    EXPECT_EQ(repaired.err, said + "; nothing repaired\n");
    EXPECT_EQ(repaired.out, "");
    // The refusal has to come before the first write, so the file is compared whole.
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

TEST(FirstRecords, CallersWhoseHashesCollideStayApart) {
    FirstRecords table;
    // Denies that any earlier record is the same caller, so an equal hash alone must not join the
    // two; the second is added beside the first.
    const auto never = [](std::int64_t) { return false; };
    EXPECT_EQ(table.find_or_add(42, 0, never), std::nullopt);
    EXPECT_EQ(table.find_or_add(42, 1, never), std::nullopt);
    std::vector<std::int64_t> asked;
    // Refuses record 0 and accepts record 1, so the search has to go on past a candidate that is
    // not confirmed.
    const auto found = table.find_or_add(42, 2, [&asked](std::int64_t first) {
        asked.push_back(first);
        return first == 1;
    });
    EXPECT_EQ(found, std::optional<std::int64_t>{1});
    EXPECT_EQ(asked, (std::vector<std::int64_t>{0, 1})) << "each candidate confirmed in the order added";
}

TEST(FirstRecords, FindsEveryCallerAgainAfterGrowing) {
    FirstRecords table;
    // Accepts any candidate with the same hash, so the table gets no help from names: two of these
    // callers with equal hashes would fail the test.
    const auto same = [](std::int64_t) { return true; };
    constexpr std::int64_t kCallers = 200'000;
    // Enough callers to make the table grow many times over; the digits of the record number serve
    // as the last name to keep them apart.
    for (std::int64_t record = 0; record < kCallers; ++record) {
        ASSERT_EQ(table.find_or_add(caller_hash(encode_user(caller("C", std::to_string(record), {}))), record, same),
                  std::nullopt);
    }
    // Looks up a sample spread over the whole range. The lower case c has to hash like C, and the
    // answer has to be the record first added, not the new number offered with the search.
    for (std::int64_t record = 0; record < kCallers; record += 997) {
        EXPECT_EQ(table.find_or_add(caller_hash(encode_user(caller("c", std::to_string(record), {}))),
                                    kCallers + record, same),
                  std::optional<std::int64_t>{record});
    }
}

TEST(CallerHash, IsTheSameForTheSameCallerInAnyCaseOfAToZ) {
    const auto hash = [](const std::string& first, const std::string& last) {
        // Hashes the encoded record and not the strings given, so that only what the file can hold
        // takes part.
        return caller_hash(encode_user(caller(first, last, {})));
    };
    EXPECT_EQ(hash("Ann", "Lee"), hash("ANN", "lee"));
    // The first name is cut when it is stored, so 40 letters and 35 come out the same.
    EXPECT_EQ(hash(std::string(40, 'a'), "x"), hash(std::string(35, 'A'), "X")) << "names cut as stored";
    // Joined together both names read AnnLee; the hash has to keep the place where the first name
    // ends.
    EXPECT_NE(hash("Ann", "Lee"), hash("AnnL", "ee"));
    // In the PC character set these are the capital and small a with two dots. Only A to Z are
    // folded, so the two are different callers.
    EXPECT_NE(hash("\x8E", ""), hash("\x84", "")) << "letters above 127 keep their case";
}

TEST(SpilledLines, GiveBackPastTheirMemoryEveryLineInOrder) {
    SpilledLines lines;
    std::vector<std::string> added;
    // Several megabytes, so that the lines go out to the file and come back across its chunks.
    for (int i = 0; i < 120'000; ++i) {
        // Lengths vary by up to 56 dots, so that line ends fall at many different places within a
        // chunk, and the number shows a lost or swapped line.
        added.push_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 57), '.'));
        lines.add(added.back());
    }
    std::vector<std::string> given;
    // Each line is copied into a string, so the comparison does not depend on how long the view
    // stays valid.
    lines.each([&given](std::string_view line) { given.emplace_back(line); });
    EXPECT_EQ(given, added);
    // Reading back must not end the collecting: a line added afterwards comes last, and the second
    // pass starts again from the first line.
    lines.add("one more");
    added.push_back("one more");
    given.clear();
    lines.each([&given](std::string_view line) { given.emplace_back(line); });
    EXPECT_EQ(given, added);
}

}  // namespace
}  // namespace plebix::testing
