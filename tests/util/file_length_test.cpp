/*
 * Checks that file_length gives the size behind an open descriptor, keeps the descriptor's offset,
 * and answers std::nullopt where seeking fails.
 */
#include "util/file_length.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/door_harness.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

using testing::ScratchDirectory;

TEST(FileLength, GivesTheLengthAndLeavesTheOffsetWhereItWas) {
    struct Case {
        std::size_t size;
        off_t offset;
    };
    // Covers an empty file, offsets at the start, inside and at the very end, and a size and
    // offset too large for 16 bits.
    const Case cases[] = {{0, 0}, {10, 0}, {10, 4}, {10, 10}, {70'000, 65'536}};
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        const std::string path = scratch.write("DATA.BIN", std::string(c.size, 'x'));
        const UniqueFd fd(::open(path.c_str(), O_RDONLY));
        ASSERT_EQ(::lseek(fd.get(), c.offset, SEEK_SET), c.offset);
        EXPECT_EQ(file_length(fd.get()), static_cast<std::int64_t>(c.size)) << c.size;
        // Seeking by 0 from the current place reports the offset without moving it.
        EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), c.offset) << c.size;
    }
}

TEST(FileLength, CountsPastFourGigabytes) {
    ScratchDirectory scratch;
    const std::string path = scratch.write("HUGE.BIN", "");
    // 5 << 30 is 5368709120; cut to 32 bits it would read as 1073741824, so a narrow length shows
    // up at once.
    std::filesystem::resize_file(path, std::uintmax_t{5} << 30);  // sparse
    const UniqueFd fd(::open(path.c_str(), O_RDONLY));
    EXPECT_EQ(file_length(fd.get()), std::int64_t{5} << 30);
}

TEST(FileLength, IsNoneForWhatCannotSeek) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Each end gets its owner right after the pipe is made, so both are closed however the test
    // ends.
    const UniqueFd read_end(ends[0]);
    const UniqueFd write_end(ends[1]);
    EXPECT_EQ(file_length(read_end.get()), std::nullopt);
    EXPECT_EQ(file_length(-1), std::nullopt);
}

}  // namespace
}  // namespace plebix
