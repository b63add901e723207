// A USER_IDX.DAT far larger than memory (a sparse file of 100 GB) costs a node a few
// megabytes: the file is searched a bounded chunk at a time.

#include "e2e/voting_board.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace plebix {
namespace {

// Builds a sparse USER_IDX.DAT in the board's directory, runs one caller to the menu and back out,
// then checks the file through a descriptor of its own. The zero-filled hole reads as records that
// match nobody, so a new caller forces a search of the whole file, and a known one a search up to
// the planted record. Records must be planted before the visit and read back after it.
constexpr std::uint64_t kHugeSize = 100'000'000'000ULL;

// VmHWM is the peak, so memory already freed still counts. The process must be alive, as its
// status entry is needed; -1 means no figure was found.
long long peak_resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
    }
    return -1;
}

std::string caller_record(const std::string& first, const std::string& last) {
    // Replacing as many bytes as each name has keeps the record's size; the rest stays zero.
    std::string record(stored_layout::kCallerRecordSize, '\0');
    record.replace(stored_layout::kFirstName, first.size(), first);
    record.replace(stored_layout::kLastName, last.size(), last);
    return record;
}

class HugeUserFile : public ::testing::Test {
protected:
    void SetUp() override {
        fd_ = ::open((board.path() / "USER_IDX.DAT").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd_, 0);
        // Growing by ftruncate allocates no data blocks, so the disk need not hold the full size.
        ASSERT_EQ(::ftruncate(fd_, static_cast<off_t>(kHugeSize)), 0);
    }
    void TearDown() override { ::close(fd_); }

    void put(std::uint64_t offset, const std::string& bytes) const {
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::string get(std::uint64_t offset, std::size_t size) const {
        std::string bytes(size, '\0');
        // A short read gives an empty string, which fails the comparison with a record.
        if (::pread(fd_, bytes.data(), size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) return {};
        return bytes;
    }
    // Runs the caller to the menu, checks the node's memory there, and quits.
    void visit_as(const std::string& full_name) const {
        PtySession door = board.start_caller(1, full_name);
        await_prompt(door, kMenuPrompt);
        const long long peak = peak_resident_kb(door.pid());
        // Without this check a -1 would pass the upper limit.
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMostResidentKb) << "kB resident at the menu";
        door.send("Q\r");
        EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
    }

    VotingBoard board;
    int fd_ = -1;
};

TEST_F(HugeUserFile, ANewCallerIsAppendedAfterTheLastWholeRecordInAFewMegabytes) {
    visit_as("Jane Caller");
    // Integer division drops a partial record at the end: 25 bytes of 10-byte records would give
    // 20.
    const std::uint64_t end = kHugeSize / stored_layout::kCallerRecordSize * stored_layout::kCallerRecordSize;
    EXPECT_EQ(get(end, stored_layout::kCallerRecordSize), caller_record("Jane", "Caller"));
}

TEST_F(HugeUserFile, AKnownCallerFarIntoTheFileIsFoundInAFewMegabytes) {
    // A multiple of the record size, so the planted record lies on a record boundary.
    const std::uint64_t far = 500'000'000 * stored_layout::kCallerRecordSize;
    put(far, caller_record("Jane", "Caller"));
    visit_as("Jane Caller");
    struct stat status {};
    ASSERT_EQ(::fstat(fd_, &status), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), kHugeSize) << "the caller was appended again";
}

}  // namespace
}  // namespace plebix
