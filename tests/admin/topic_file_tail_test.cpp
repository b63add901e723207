/*
 * Tests the cutting of a VOTES.DAT that runs on past its whole records or past the fiftieth. The
 * file is opened, its tail is measured, the records to be kept are checked to be topic records,
 * and then the tail is copied to a dated file beside it before the original is shortened. The file
 * calls go through an object that can count them and make a chosen one fail, which lets the tests
 * show that a failure loses no bytes.
 */
#include "admin/topic_file_tail.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "store/records.hpp"
#include "store/shared_file.hpp"
#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/door_harness.hpp"
#include "support/failing_file_calls.hpp"
#include "support/fakes.hpp"

namespace plebix::testing {
namespace {

// 2027-01-01 17:15:00 UTC.
constexpr std::int64_t kNow = 1'798'823'700;
// This is kNow written out in UTC, so the two have to change together.
constexpr const char* kAsideName = "VOTES.DAT.cut-20270101T171500Z";

// A VOTES.DAT of whole records (each its own byte pattern) and a part record.
struct TailCase {
    const char* name;
    int records;
    // Bytes after the last whole record; 0 makes the file end on a record boundary.
    int part_bytes;
    std::string line;
};

std::string votes_file(const TailCase& c) {
    std::string bytes;
    for (int record = 0; record < c.records; ++record) {
        // Record 0 is filled with A, record 1 with B, and so on, so a cut at the wrong record
        // shows up when the bytes are compared.
        std::string image(kTopicRecordSize, static_cast<char>('A' + record % 26));
        // The letters must not reach the first two bytes: a record filled with them throughout
        // does not read as a topic, and the cut would be refused.
        image[0] = static_cast<char>(record % 2);  // in use 0 or 1, as a topic record has it
        image[1] = '\0';
        bytes += image;
    }
    return bytes + std::string(static_cast<std::size_t>(c.part_bytes), '\x7F');
}

std::vector<std::string> cut_files(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        // The dot after DAT leaves out VOTES.DAT itself but catches a copy under any suffix, not
        // just the expected one.
        if (name.starts_with("VOTES.DAT.")) names.push_back(name);
    }
    return names;
}

class TopicFileTailTest : public StoreTest, public ::testing::WithParamInterface<TailCase> {
protected:
    void SetUp() override { write("VOTES.DAT", votes_file(GetParam())); }

    // Goes through the steps in the order the cut needs them: open, measure the tail, confirm the
    // kept records, put aside. The checks in between are EXPECT, since an ASSERT cannot be used in
    // a function that returns a value.
    PutAside put_aside(FileCalls& calls) {
        OpenedShared opened = open_shared(dir.path(), "VOTES.DAT", Access::read_write, hooks, calls);
        // The fault test can make this open fail as well; its status then comes back with an empty
        // line.
        if (!opened.file) return {opened.status, {}};
        const TopicFileTail tail = topic_file_tail(*opened.file);
        EXPECT_TRUE(tail.present());
        EXPECT_TRUE(kept_records_read_as_topics(*opened.file, tail));
        return put_aside_topic_tail(*opened.file, tail, dir.path(), calls, kNow);
    }

    // Where the cut should fall. With 52 records it is after 50, with 3 records and a part it is
    // after 3; the part record never counts.
    std::size_t kept_bytes() const {
        return static_cast<std::size_t>(std::min(GetParam().records, kMaxTopics)) * kTopicRecordSize;
    }
};

TEST_P(TopicFileTailTest, PutsTheTailAsideAndCutsTheFileToItsWholeRecords) {
    const std::string before = read("VOTES.DAT");
    FailingFileCalls calls;
    const PutAside done = put_aside(calls);
    ASSERT_TRUE(done.status.ok()) << done.status.message();
    EXPECT_EQ(done.line, GetParam().line);
    EXPECT_EQ(read("VOTES.DAT"), before.substr(0, kept_bytes()));
    // Together with the line above this accounts for each byte: what is no longer in VOTES.DAT is
    // in the copy, in the same order.
    EXPECT_EQ(read(kAsideName), before.substr(kept_bytes()));
    // The directory is synced so that the new file's name survives a crash, not just its contents.
    // The path is made canonical because the recorded one has its symbolic links resolved.
    EXPECT_EQ(calls.fsynced, std::vector<std::filesystem::path>{std::filesystem::canonical(dir.path())});
}

// Every call of the work made to fail in turn: VOTES.DAT keeps every byte, and no file is
// left beside it.
TEST_P(TopicFileTailTest, AFailureAtAnyStepLeavesTheFileAsItWas) {
    const std::string before = read("VOTES.DAT");
    // A run without faults counts how often each kind of call is made, which sets how far the
    // loops below go.
    FailingFileCalls counting;
    ASSERT_TRUE(put_aside(counting).status.ok());
    const std::vector<FileCall> kinds = {FileCall::open, FileCall::pwrite, FileCall::fdatasync, FileCall::fsync,
                                         FileCall::ftruncate};
    int faults = 0;
    for (const FileCall kind : kinds) {
        for (int nth = 1; nth <= counting.made(kind); ++nth) {
            if (kind == FileCall::open && nth == 1) continue;  // VOTES.DAT's own: there is nothing to do
            SCOPED_TRACE(call_name(kind) + " " + std::to_string(nth));
            // The counting run left a copy and a shortened VOTES.DAT. Both are undone before each
            // round, or the copy would be taken for one left behind by the failure.
            std::filesystem::remove(file(kAsideName));
            write("VOTES.DAT", before);
            FailingFileCalls failing({{kind, nth, EIO, false}});
            const PutAside done = put_aside(failing);
            EXPECT_FALSE(done.status.ok());
            // Shows that the planned fault really happened, so the failed status comes from it and
            // not from something else.
            EXPECT_EQ(failing.struck(), 1);
            EXPECT_EQ(read("VOTES.DAT"), before);
            EXPECT_EQ(cut_files(dir.path()), std::vector<std::string>{});
            ++faults;
        }
    }
    // If no calls were counted the loops would pass without testing anything; the lower bound
    // prevents that.
    EXPECT_GE(faults, 5);  // the new file's open, write and sync, the directory's sync, the cut, its sync
}

INSTANTIATE_TEST_SUITE_P(
    Files, TopicFileTailTest,
    ::testing::Values(
        TailCase{"PartRecordAfterFifty", 50, 100,
                 "VOTES.DAT: the 100 bytes after its last whole record put aside in VOTES.DAT.cut-20270101T171500Z; "
                 "VOTES.DAT cut to 50 records"},
        TailCase{"PartRecordAfterThree", 3, 1,
                 "VOTES.DAT: the 1 byte after its last whole record put aside in VOTES.DAT.cut-20270101T171500Z; "
                 "VOTES.DAT cut to 3 records"},
        TailCase{"TwoRecordsPastTheFiftieth", 52, 0,
                 "VOTES.DAT: the 2 records past the 50th put aside in VOTES.DAT.cut-20270101T171500Z; "
                 "VOTES.DAT cut to 50 records"},
        TailCase{"ARecordPastTheFiftiethAndAPart", 51, 7,
                 "VOTES.DAT: the 1 record past the 50th and the 7 bytes after them put aside in "
                 "VOTES.DAT.cut-20270101T171500Z; VOTES.DAT cut to 50 records"}),
    CaseName{});

TEST_F(StoreTest, APutAsideFileOfTheSameNameIsNeverOverwritten) {
    write("VOTES.DAT", std::string(kTopicRecordSize, '\0') + "tail");
    write(kAsideName, "an earlier cut");
    // With the plain name and -2 both taken, the next free one is -3.
    write(std::string(kAsideName) + "-2", "and another");
    OpenedShared opened = open_shared(dir.path(), "VOTES.DAT", Access::read_write, hooks);
    ASSERT_TRUE(opened.file);
    const PutAside done =
        put_aside_topic_tail(*opened.file, topic_file_tail(*opened.file), dir.path(), system_file_calls(), kNow);
    ASSERT_TRUE(done.status.ok()) << done.status.message();
    // The semicolon ends the name in the report, so -3 has to be the whole suffix.
    EXPECT_NE(done.line.find(std::string(kAsideName) + "-3;"), std::string::npos) << done.line;
    EXPECT_EQ(read(kAsideName), "an earlier cut");
    EXPECT_EQ(read(std::string(kAsideName) + "-2"), "and another");
    EXPECT_EQ(read(std::string(kAsideName) + "-3"), "tail");
}

// The cut's sync fails, and so does putting the tail back: the copy stays, and the one
// line says where the bytes are.
TEST_F(StoreTest, ATailThatCannotBePutBackStaysInItsFileAndIsNamed) {
    const std::string tail(100, '\x7F');
    write("VOTES.DAT", std::string(kTopicRecordSize, '\0') + tail);
    // The first fdatasync and pwrite make the copy. The second fdatasync follows the cut and the
    // second pwrite puts the tail back, so these two faults hit only after the copy is complete.
    FailingFileCalls calls({{FileCall::fdatasync, 2, EIO, false}, {FileCall::pwrite, 2, ENOSPC, false}});
    OpenedShared opened = open_shared(dir.path(), "VOTES.DAT", Access::read_write, hooks, calls);
    ASSERT_TRUE(opened.file);
    const PutAside done = put_aside_topic_tail(*opened.file, topic_file_tail(*opened.file), dir.path(), calls, kNow);
    // The message gives the first error, EIO from the sync, and not the ENOSPC met while putting
    // the bytes back.
    EXPECT_EQ(done.status.message(),
              "VOTES.DAT could not be written to the disk: Input/output error; its cut-off "
              "bytes are in VOTES.DAT.cut-20270101T171500Z");
    EXPECT_EQ(read(kAsideName), tail);
}

TEST_F(StoreTest, RecordsThatAreNoTopicRecordsAreNoBoardToCut) {
    // The zeroed record reads as a free slot, but the one full of r does not read as a topic. The
    // x after them makes a part record, so there is a tail and only the kept records speak against
    // the cut.
    write("VOTES.DAT", std::string(kTopicRecordSize, '\0') + std::string(kTopicRecordSize, 'r') + "x");
    OpenedShared opened = open_shared(dir.path(), "VOTES.DAT", Access::read_write, hooks);
    ASSERT_TRUE(opened.file);
    EXPECT_FALSE(kept_records_read_as_topics(*opened.file, topic_file_tail(*opened.file)));
}

}  // namespace
}  // namespace plebix::testing
