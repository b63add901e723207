// plebix-admin check and repair over USER_IDX.DAT files far larger than a board needs:
// what they say, and the peak memory of the whole program, read by a small parent.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/peak_memory_run.hpp"
#include "e2e/stored_files.hpp"
#include "e2e/voting_board.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

// Builds a USER_IDX.DAT with pwrite in a new board, closes it, then runs check and after it repair
// as child processes over that same file. Exit code, printed text and the peak in kB are compared
// after the runs. The file full of real records may cost a quarter of its size plus a fixed
// allowance; the sparse one gets the allowance alone, whatever its length.
constexpr std::size_t kRecord = stored_layout::kCallerRecordSize;
constexpr long long kFixedAllowanceKb = 8 * 1024 + kSanitizerAllowanceKb;

// Starts from zero bytes and overwrites as many bytes as each name has, so the length stays
// kRecord and the rest of the name field stays zero. A name must fit its field, or it runs into
// the bytes behind it.
std::string caller_record(const std::string& first, const std::string& last) {
    std::string record(kRecord, '\0');
    record.replace(stored_layout::kFirstName, first.size(), first);
    record.replace(stored_layout::kLastName, last.size(), last);
    return record;
}

// The descriptor is the caller's to close; both tests hand it to a UniqueFd at once.
int open_user_file(const VotingBoard& board) {
    const int fd = ::open((board.path() / "USER_IDX.DAT").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make USER_IDX.DAT");
    return fd;
}

void put(const UniqueFd& fd, std::uint64_t offset, const std::string& bytes) {
    ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
}

PeakMemoryRun admin(const VotingBoard& board, const char* command) {
    return run_with_peak_memory({PLEBIX_ADMIN_BINARY, command}, board.path());
}

TEST(AdminMemory, CheckAndRepairOfThreeHundredThousandCallersTakeLessThanAQuarterOfTheFile) {
    const VotingBoard board;
    constexpr int kCallers = 300'000;
    {
        const UniqueFd fd(open_user_file(board));
        std::string chunk;
        for (int index = 0; index < kCallers; ++index) {
            chunk += caller_record("Caller", std::to_string(index));
            if (chunk.size() >= (1u << 20) || index + 1 == kCallers) {
                // The chunk ends where record index ends, so its start is that end less its own
                // length: a first chunk of n records gives n * kRecord - n * kRecord = 0.
                put(fd, static_cast<std::uint64_t>(index + 1) * kRecord - chunk.size(), chunk);
                chunk.clear();
            }
        }
    }
    const long long bound_kb = static_cast<long long>(kCallers * kRecord / 4 / 1024) + kFixedAllowanceKb;
    const PeakMemoryRun check = admin(board, "check");
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(check.out, "No problems found.\n");
    // A measurement that came back as 0 would pass the upper bound unnoticed.
    EXPECT_GT(check.peak_kb, 0);
    EXPECT_LE(check.peak_kb, bound_kb) << "kB at the peak of check";
    const PeakMemoryRun repair = admin(board, "repair");
    EXPECT_EQ(repair.exit_code, 0) << repair.err;
    EXPECT_EQ(repair.out, "Nothing needed changing.\n");
    EXPECT_LE(repair.peak_kb, bound_kb) << "kB at the peak of repair";
}

// Two callers, a hole of millions of records, and a third caller at the very end: the
// hole is one run of nameless records, said in one line, in a few megabytes.
class SparseUserFile : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SparseUserFile, IsOneLineInAFewMegabytes) {
    const VotingBoard board;
    const std::uint64_t records = GetParam() / kRecord;
    {
        const UniqueFd fd(open_user_file(board));
        put(fd, 0, caller_record("Ann", "Lee") + caller_record("Bob", "Ray"));
        put(fd, (records - 1) * kRecord, caller_record("Cat", "Fox"));
    }
    // Records count from 1: with 10 records, Bob is 2, the hole is 3 to 9 and Cat is 10. Record 3
    // is the one the others repeat, so the line names 4-9 and 10 - 4 = 6 records.
    const std::string run_line = "USER_IDX.DAT records 4-" + std::to_string(records - 1) + " (" +
                                 std::to_string(records - 4) +
                                 " identical records with no name) are the same caller as record 3";
    const PeakMemoryRun check = admin(board, "check");
    EXPECT_EQ(check.exit_code, 1) << check.err;
    EXPECT_EQ(check.out, run_line + "\n");
    EXPECT_EQ(check.err, "");
    EXPECT_LE(check.peak_kb, kFixedAllowanceKb) << "kB at the peak of check";

    const PeakMemoryRun repair = admin(board, "repair");
    EXPECT_EQ(repair.exit_code, 0) << repair.err;
    EXPECT_EQ(repair.out, run_line + "; left as it is\nNothing needed changing.\n");
    EXPECT_LE(repair.peak_kb, kFixedAllowanceKb) << "kB at the peak of repair";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SparseUserFile, ::testing::Values(1'000'000'000ULL, 100'000'000'000ULL),
                         [](const auto& size) { return std::to_string(size.param / 1'000'000'000ULL) + "GB"; });

}  // namespace
}  // namespace plebix
