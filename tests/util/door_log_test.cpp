// The door log's lines as the sysop reads them in its file.

#include "util/door_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/door_harness.hpp"

namespace plebix {
namespace {

// Returns the lines without their newlines. A file that cannot be opened gives an empty list, so
// callers check the size before they index.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DoorLog, AFileGetsOneStampedLinePerEventAfterWhatItHeld) {
    testing::ScratchDirectory scratch;
    // The line written beforehand shows that the log appends; a log that truncated the file would
    // lose it.
    const std::string path = scratch.write("door.log", "an earlier run\n");
    std::ostringstream errors;
    DoorLog log = DoorLog::for_setting(path, errors);
    log.write("start: caller Jane");
    // The node applies to the lines that follow: "start" was written before it and carries no
    // node, while the end line begins with "node 4: ".
    log.set_node(4);
    log.set_end_reason("quit");
    log.write_end(0);
    EXPECT_EQ(errors.str(), "");
    // The log is still open here, so this passes only if each line has reached the file by the
    // time the write returns.
    const std::vector<std::string> lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "an earlier run");
    // "2027-01-01 16:34:43 +0000 plebix[1234]: ..."
    EXPECT_NE(lines[1].find(" plebix[" + std::to_string(::getpid()) + "]: start: caller Jane"), std::string::npos)
        << lines[1];
    EXPECT_TRUE(lines[2].ends_with("]: node 4: end: exit code 0, quit")) << lines[2];
}

TEST(DoorLog, ANewFileIsForTheWholeGroupWhateverTheUmask) {
    testing::ScratchDirectory scratch;
    // A umask of 022 would cut a creation mode of 0660 down to 0640, so the check below fails if
    // the mode is left to the umask. The umask belongs to the whole process, and it is put back
    // before the first ASSERT can leave the test.
    const mode_t previous = ::umask(022);
    std::ostringstream errors;
    DoorLog::for_setting((scratch.path() / "new.log").string(), errors).write("x");
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat((scratch.path() / "new.log").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0660u);
}

// A caller's name comes from a drop file: its escapes must not reach the sysop's terminal
// when the log is read there.
TEST(DoorLog, ControlBytesNeverReachTheLog) {
    std::vector<std::string> lines;
    // With a function as its target the log hands over the bare line, without the time stamp that
    // a file line has. The lambda refers to lines, which therefore has to outlive the log.
    const DoorLog log([&lines](std::string_view line) { lines.emplace_back(line); });
    log.write("start: caller \x1B[2JJane\r\nDoe\a");
    // Only the control bytes go, so the printable "[2J" of the escape stays. With CR and LF
    // removed, one event remains one line.
    EXPECT_EQ(lines, std::vector<std::string>{"start: caller [2JJaneDoe"});
}

TEST(DoorLog, AFileThatCannotBeOpenedIsOneLineAndNoLog) {
    std::ostringstream errors;
    const DoorLog log = DoorLog::for_setting(std::string("/no/such/dir/door.log"), errors);
    // Writing to a log without a file is allowed and adds no second complaint, as the exact
    // comparison below shows.
    log.write("dropped");
    EXPECT_EQ(errors.str(), "plebix: no log in /no/such/dir/door.log: No such file or directory\n");
}

TEST(DoorLog, NoneLogsNothingAndAnEndWithoutAReasonSaysDone) {
    std::ostringstream errors;
    DoorLog::for_setting(std::string("none"), errors).write_end(0);
    EXPECT_EQ(errors.str(), "");
    std::vector<std::string> lines;
    const DoorLog log([&lines](std::string_view line) { lines.emplace_back(line); });
    log.write_end(1);
    EXPECT_EQ(lines, std::vector<std::string>{"end: exit code 1, done"});
}

}  // namespace
}  // namespace plebix
