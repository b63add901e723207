/*
 * Writes small drop files into a scratch directory, runs load_dropfile on them and checks the
 * fields of the DoorInfo it fills. The type picks the reader, and the node, path and clock are
 * passed in beside it. Some tests preset fields first, because a load overwrites certain fields
 * and has to leave others as they were. The tests also pin down how the path is understood and
 * what happens for types without a reader.
 */
#include "door/load_dropfile.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/door_harness.hpp"
#include "support/fakes.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

// A fixed time, so that the end of the caller's time can be compared exactly.
constexpr std::int64_t kNow = 1'700'000'000;

// DOOR.SYS of a caller on node 3, COM2 at 2400, with 20 minutes.
std::string door_sys_of_node_3() {
    std::string text = "COM2:\r\n\r\n\r\n3\r\n2400\r\n";
    for (int line = 6; line <= 18; ++line) text += line == 10 ? "Ann Caller\r\n" : "\r\n";
    return text + "20\r\n";
}

class LoadDropfileTest : public ::testing::Test {
protected:
    // Values that no drop file here supplies; the local mode test checks that they outlive the
    // load.
    LoadDropfileTest() {
        info.title = "Plebix - V1.0";
        info.last_clock_second = 77;
        info.caller_home_phone = "555-1234";
    }

    testing::ScratchDirectory scratch;
    testing::FakeClock clock{kNow};
    DoorInfo info;
};

TEST_F(LoadDropfileTest, TheDirectoryWorksWithOrWithoutItsTrailingSlash) {
    scratch.write("DOOR.SYS", door_sys_of_node_3());
    for (const std::string& path : {scratch.path().string(), scratch.path().string() + "/"}) {
        // A fresh DoorInfo for each path, so that the second pass cannot succeed on what the first
        // one read.
        DoorInfo read;
        load_dropfile(read, kDropfileDoorSys, 1, path, clock);
        EXPECT_EQ(read.caller_first_name, "Ann") << path;
        EXPECT_EQ(read.speed, 2400) << path;
    }
}

TEST_F(LoadDropfileTest, APathThatNamesTheDropFileStandsForItsDirectory) {
    // The name is in lower case on disk here and in capitals in the other tests; both have to be
    // found.
    scratch.write("door.sys", door_sys_of_node_3());
    load_dropfile(info, kDropfileDoorSys, 1, scratch.path().string() + "/door.sys", clock);
    EXPECT_EQ(info.caller_first_name, "Ann");
}

TEST_F(LoadDropfileTest, AnEmptyPathIsTheRootDirectoryNotTheCurrentOne) {
    // The expected error depends on the root directory holding no such file, so a machine that has
    // one skips the test.
    if (std::filesystem::exists("/DOOR.SYS") || std::filesystem::exists("/door.sys")) GTEST_SKIP();
    // Bait: if an empty path meant the current directory, this file would be read and nothing
    // thrown.
    scratch.write("DOOR.SYS", door_sys_of_node_3());  // in the current directory
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(load_dropfile(info, kDropfileDoorSys, 1, "", clock), EndOfRun);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot open input file.\nplebix: drop file /DOOR.SYS: No such file or directory\n");
}

TEST_F(LoadDropfileTest, EachReaderTakesTheNodeItsOwnWay) {
    scratch.write("DORINFO4.DEF", "BBS\r\nSy\r\nOp\r\nCOM1\r\n9600\r\n\r\nAnn\r\nCaller\r\n");
    scratch.write("DOOR.SYS", door_sys_of_node_3());
    scratch.write("CHAIN.TXT", "\r\n\r\nAnn Caller\r\n");
    const std::string path = scratch.path().string();

    struct Case {
        std::int16_t type;
        std::int16_t node;
        std::int16_t node_after;
    };
    // DORINFO has the node in its file name, so 4 opens DORINFO4.DEF. DOOR.SYS carries its own
    // node, and the 3 in the file replaces the 6 passed in. CHAIN.TXT leaves the 6 as it is.
    const Case cases[] = {
        {kDropfileDorinfo, 4, 4},
        {kDropfileDoorSys, 6, 3},
        {kDropfileChainTxt, 6, 6},
    };
    for (const Case& c : cases) {
        DoorInfo read;
        load_dropfile(read, c.type, c.node, path, clock);
        EXPECT_EQ(read.node, c.node_after) << "type " << c.type;
        EXPECT_EQ(read.caller_first_name, "Ann") << "type " << c.type;
        EXPECT_TRUE(read.carrier_check) << "type " << c.type;
    }
}

TEST_F(LoadDropfileTest, LocalModeFillsTheDefaultsWhateverTheNode) {
    info.caller_location = "from before";
    info.bbs_name = "from before";
    info.sysop_last_name = "from before";
    // Set to true so that the load has to clear them.
    info.carrier_check = info.time_check = info.status_line = true;
    // Neither argument may matter: the directory is not there to be read, and node 5 still becomes
    // 1.
    load_dropfile(info, kDropfileLocal, 5, "/nowhere", clock);

    EXPECT_FALSE(info.carrier_check);
    EXPECT_FALSE(info.time_check);
    EXPECT_FALSE(info.status_line);
    EXPECT_EQ(info.node, 1);
    EXPECT_EQ(info.bbs_name, "");
    EXPECT_EQ(info.sysop_first_name, "Sysop");
    EXPECT_EQ(info.sysop_last_name, "");
    EXPECT_EQ(info.port, 0);
    EXPECT_TRUE(info.local_mode);
    EXPECT_EQ(info.speed, 38400);
    EXPECT_EQ(info.caller_first_name, "Sysop");
    EXPECT_EQ(info.caller_last_name, "");
    EXPECT_EQ(info.caller_location, "");
    EXPECT_EQ(info.graphics, 2);
    EXPECT_EQ(info.security_level, 999);
    EXPECT_EQ(info.minutes_allowed, 30);
    // The 30 minutes allowed are 1800 seconds from the clock's time.
    EXPECT_EQ(info.end_time, kNow + 1800);

    EXPECT_EQ(info.title, "Plebix - V1.0");
    EXPECT_EQ(info.last_clock_second, 77);
    EXPECT_EQ(info.caller_home_phone, "555-1234");
}

TEST_F(LoadDropfileTest, OtherTypesReadNothingAndKeepOnlyTheNode) {
    scratch.write("DORINFO2.DEF", "BBS\r\n");
    scratch.write("DOOR.SYS", door_sys_of_node_3());
    scratch.write("CHAIN.TXT", "\r\n\r\nAnn Caller\r\n");
    // The directory holds a file for each reader, DORINFO2.DEF matching node 2, so a type sent to
    // a reader by mistake would find something to read and change the fields.
    for (const std::int16_t type : {3, 4, 5, 6, 7, 8, 9, 11, -1}) {
        DoorInfo read;
        load_dropfile(read, type, 2, scratch.path().string(), clock);
        EXPECT_EQ(read.node, 2) << "type " << type;
        EXPECT_FALSE(read.local_mode) << "type " << type;
        EXPECT_FALSE(read.carrier_check || read.time_check || read.status_line) << "type " << type;
        EXPECT_EQ(read.port, 0) << "type " << type;
        EXPECT_EQ(read.speed, 0) << "type " << type;
        EXPECT_EQ(read.caller_first_name, "") << "type " << type;
        EXPECT_EQ(read.sysop_first_name, "") << "type " << type;
        EXPECT_EQ(read.bbs_name, "") << "type " << type;
        EXPECT_EQ(read.end_time, 0) << "type " << type;
    }
}

}  // namespace
}  // namespace plebix
