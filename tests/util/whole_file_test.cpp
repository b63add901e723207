/*
 * Checks reading a file into an optional string, in full or up to a limit. An empty file gives an
 * empty string, whereas something that cannot be read as a plain file gives nullopt.
 */
#include "util/whole_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/door_harness.hpp"

namespace plebix {
namespace {

using testing::ScratchDirectory;

TEST(WholeFile, ReadsEveryByte) {
    ScratchDirectory scratch;
    std::string bytes(70'000, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values, zero and line ends included,
    // before repeating.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    scratch.write("DATA.BIN", bytes);
    EXPECT_EQ(read_whole_file("DATA.BIN"), bytes);
    scratch.write("EMPTY", "");
    EXPECT_EQ(read_whole_file("EMPTY"), "");
}

TEST(WholeFile, ALimitReadsNoMoreThanTheStartOfTheFile) {
    ScratchDirectory scratch;
    scratch.write("DATA.BIN", "0123456789");
    EXPECT_EQ(read_whole_file("DATA.BIN", 4), "0123");
    EXPECT_EQ(read_whole_file("DATA.BIN", 10), "0123456789");
    EXPECT_EQ(read_whole_file("DATA.BIN", 70'000), "0123456789");
    EXPECT_EQ(read_whole_file("DATA.BIN", 0), "");
    // A sparse file far larger than memory: only the start is read, or even reserved.
    std::filesystem::resize_file("DATA.BIN", std::uintmax_t{100} << 30);
    // Growing the file fills it with zeros after the ten digits. The explicit length 12 keeps
    // those two in the expected string.
    EXPECT_EQ(read_whole_file("DATA.BIN", 12), std::string("0123456789\0\0", 12));
}

TEST(WholeFile, AnythingButAReadablePlainFileIsNothing) {
    ScratchDirectory scratch;
    std::filesystem::create_directory("DIR");
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so both
    // must be turned down by kind before reading.
    ASSERT_EQ(::mkfifo("FIFO", 0600), 0);
    EXPECT_EQ(read_whole_file("MISSING"), std::nullopt);
    EXPECT_EQ(read_whole_file("DIR"), std::nullopt);
    EXPECT_EQ(read_whole_file("FIFO"), std::nullopt);  // and does not hang
    EXPECT_EQ(read_whole_file("/dev/zero"), std::nullopt);
}

}  // namespace
}  // namespace plebix
