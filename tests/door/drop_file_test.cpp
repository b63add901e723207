/*
 * Feeds drop files of four layouts to their readers and checks the DoorInfo they fill, the
 * problems they note and the way they end the run when a file is refused. A sample builder gives a
 * sound file, a test replaces or cuts lines in it, and the fixture writes it to a scratch
 * directory and reads it under a fixed clock. The fixture's info is shared by the reads of one
 * test, so values a layout does not set carry over unless the test resets it. Real sockets,
 * terminals and other descriptors stand for the handles a DOOR32.SYS can name.
 */
#include "door/drop_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/door_harness.hpp"
#include "support/fakes.hpp"
#include "support/without_root.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

// A fixed now makes end times exact: 45 minutes must give 1'700'000'000 + 2700.
constexpr std::int64_t kNow = 1'700'000'000;

// A drop file's lines, changed line by line from a sample and written with a chosen line end.
class DropFileLines {
public:
    explicit DropFileLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // Lines are numbered from 1, as the layouts count them. at() throws for a line the file does
    // not have, so a case that sets a line after cutting it off fails loudly. Returning the object
    // allows chains of changes.
    DropFileLines& set(int number, std::string text) {
        lines_.at(static_cast<std::size_t>(number) - 1) = std::move(text);
        return *this;
    }
    // Cuts the file after the given line. A count above the current size would add empty lines
    // instead, because resize works both ways.
    DropFileLines& first(int count) {
        lines_.resize(static_cast<std::size_t>(count));
        return *this;
    }
    // The last line gets its line end too, and a file without lines becomes zero bytes, which is
    // how the empty DOOR.SYS case is made.
    std::string text(const std::string& line_end = "\r\n") const {
        std::string bytes;
        for (const std::string& line : lines_) bytes += line + line_end;
        return bytes;
    }

private:
    std::vector<std::string> lines_;
};

DropFileLines sample_dorinfo() {
    return DropFileLines({"Plebix Test BBS", "Jane", "Operator", "COM2", "19200 BAUD", "0", "JOHN", "DOE",
                          "Springfield, USA", "1", "50", "45"});
}

DropFileLines sample_door_sys() {
    std::vector<std::string> lines(53);
    // Lines the tests give no value hold their own number as text, so a reader that is off by one
    // line picks up a visibly wrong value such as "unused 11".
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = "unused " + std::to_string(i + 1);
    DropFileLines file(std::move(lines));
    file.set(1, "COM2:").set(4, "3").set(5, "19200").set(10, "John Q Public").set(11, "Springfield, USA");
    file.set(12, "555-1234").set(14, "SECRET").set(15, "100").set(19, "60").set(35, "Jane Operator");
    file.set(39, "Y");
    return file;
}

DropFileLines sample_chain_txt() {
    std::vector<std::string> lines(23);
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = "unused " + std::to_string(i + 1);
    DropFileLines file(std::move(lines));
    file.set(3, "John Q Public").set(11, "100").set(16, "3600").set(20, "19200").set(21, "2");
    file.set(22, "Plebix Test BBS").set(23, "Jane Operator");
    return file;
}

// Comm type and handle are parameters because together they decide which line the run takes. The
// default handle -1 names no descriptor, so tests about other fields do not depend on what the
// process has open.
DropFileLines sample_door32_sys(const std::string& comm_type = "2", const std::string& handle = "-1") {
    return DropFileLines(
        {comm_type, handle, "115200", "Plebix Test BBS", "17", "John Q Public", "JQP", "100", "45", "1", "7"});
}

class DropFileTest : public ::testing::Test {
protected:
    // The title is not taken from a drop file. It is set here so that tests can check that a
    // reader leaves it alone.
    DropFileTest() { info.title = "Plebix - V1.0"; }

    // The slash at the end is needed: file names are appended to this text directly, as the
    // expected error paths show.
    std::string directory() const { return scratch.path().string() + "/"; }

    // The node forms the file name as well as the reader's argument, so node 2 writes and reads
    // DORINFO2.DEF. The result is a copy of the shared info, which stays filled for checks after
    // the call.
    DoorInfo dorinfo(const DropFileLines& file, std::int16_t node = 1) {
        scratch.write("DORINFO" + std::to_string(node) + ".DEF", file.text());
        read_dorinfo(info, node, directory(), clock);
        return info;
    }
    DoorInfo door_sys(const DropFileLines& file) {
        scratch.write("DOOR.SYS", file.text());
        read_door_sys(info, directory(), clock);
        return info;
    }
    DoorInfo door32_sys(const DropFileLines& file, const std::string& line_end = "\r\n",
                        const std::string& name = "DOOR32.SYS") {
        scratch.write(name, file.text(line_end));
        read_door32_sys(info, directory(), clock);
        return info;
    }
    DoorInfo chain_txt(const DropFileLines& file) {
        scratch.write("CHAIN.TXT", file.text());
        read_chain_txt(info, directory(), clock);
        return info;
    }

    testing::ScratchDirectory scratch;
    testing::FakeClock clock{kNow};
    DoorInfo info;
};

// The switches are expected on after a cut-short file and after a DOOR32.SYS of a local caller
// too, not just after a complete remote one.
void expect_checks_on(const DoorInfo& info) {
    EXPECT_TRUE(info.carrier_check);
    EXPECT_TRUE(info.time_check);
    EXPECT_TRUE(info.status_line);
}

// ---- DORINFOn.DEF

TEST_F(DropFileTest, DorinfoFillsEveryFieldOfItsLayout) {
    // A node set earlier must give way to the one passed to the reader: 9 becomes 2.
    info.node = 9;
    dorinfo(sample_dorinfo(), 2);
    expect_checks_on(info);
    EXPECT_EQ(info.node, 2);
    EXPECT_EQ(info.bbs_name, "Plebix Test BBS");
    EXPECT_EQ(info.sysop_first_name, "Jane");
    EXPECT_EQ(info.sysop_last_name, "Operator");
    EXPECT_FALSE(info.local_mode);
    // Ports are stored counting from zero, so COM2 is port 1.
    EXPECT_EQ(info.port, 1);
    EXPECT_EQ(info.speed, 19200);
    EXPECT_EQ(info.caller_first_name, "JOHN");
    EXPECT_EQ(info.caller_last_name, "DOE");
    EXPECT_EQ(info.caller_location, "Springfield, USA");
    EXPECT_EQ(info.graphics, 1);
    EXPECT_EQ(info.security_level, 50);
    EXPECT_EQ(info.minutes_allowed, 45);
    EXPECT_EQ(info.end_time, kNow + 45 * 60);
    EXPECT_EQ(info.title, "Plebix - V1.0");
    // This layout has no line for the phone number, so the field keeps its initial empty value.
    EXPECT_EQ(info.caller_home_phone, "");
    EXPECT_EQ(info.last_clock_second, 0);
}

TEST_F(DropFileTest, DorinfoReadsTheSameWithLfOnlyLineEnds) {
    // Written directly because the dorinfo() helper always uses CR LF.
    scratch.write("DORINFO1.DEF", sample_dorinfo().text("\n"));
    read_dorinfo(info, 1, directory(), clock);
    EXPECT_EQ(info.bbs_name, "Plebix Test BBS");
    EXPECT_EQ(info.port, 1);
    EXPECT_EQ(info.caller_last_name, "DOE");
    EXPECT_EQ(info.minutes_allowed, 45);
}

TEST_F(DropFileTest, DorinfoPortLine) {
    struct Case {
        std::string line;
        bool local_mode;
        std::int16_t port;
    };
    // COMn is stored as n - 1, but COM0 means a local caller and stays at port 0 instead of
    // becoming -1.
    for (const Case& c : {Case{"COM0", true, 0}, Case{"COM1", false, 0}, Case{"COM2", false, 1}}) {
        // Starts from a fresh record so that the local mode of the COM0 case cannot leak into the
        // next one.
        info = DoorInfo{};
        dorinfo(sample_dorinfo().set(4, c.line));
        EXPECT_EQ(info.local_mode, c.local_mode) << c.line;
        EXPECT_EQ(info.port, c.port) << c.line;
        EXPECT_EQ(info.speed, 19200) << "the speed is read on from the next line";
    }
}

TEST_F(DropFileTest, DorinfoSpeedLine) {
    struct Case {
        std::string line;
        std::uint16_t speed;
    };
    // Speeds above 38400 are held at 38400. The number ends at the first character that is no
    // digit, so "2400 BPS" gives 2400, while a leading space leaves no number at all and gives 0.
    const Case cases[] = {{"57600", 38400}, {"38400", 38400}, {"2400 BPS", 2400}, {" 9600", 0}};
    for (const Case& c : cases) {
        dorinfo(sample_dorinfo().set(5, c.line));
        EXPECT_EQ(info.speed, c.speed) << '"' << c.line << '"';
    }
}

TEST_F(DropFileTest, LongLinesKeepThirtySixCharactersAndTheNextFieldItsOwnLine) {
    // Exactly 36 characters is the longest text kept whole, so this is the boundary case.
    const std::string exactly_36 = "The Thirty-Six Character BBS Name!!!";
    ASSERT_EQ(exactly_36.size(), 36u);
    dorinfo(sample_dorinfo().set(1, exactly_36));
    EXPECT_EQ(info.bbs_name, exactly_36);
    EXPECT_EQ(info.sysop_first_name, "Jane");

    // With 40 characters the last four must be thrown away together with their line end. If they
    // were left for the next read, "ABCD" would become the sysop's first name and every later
    // field would shift by one line.
    dorinfo(sample_dorinfo().set(1, exactly_36 + "ABCD").set(7, std::string(40, 'C')));
    EXPECT_EQ(info.bbs_name, exactly_36);
    EXPECT_EQ(info.sysop_first_name, "Jane");
    EXPECT_EQ(info.caller_first_name, std::string(36, 'C'));
    EXPECT_EQ(info.caller_last_name, "DOE");
    EXPECT_EQ(info.minutes_allowed, 45);
}

TEST_F(DropFileTest, AFileCutShortStillLoadsWithEmptyNamesAndZeroNumbers) {
    // Keeps the lines up to the speed, so the values read so far survive and the rest fall back to
    // empty or zero. Zero minutes makes the end time equal to now.
    dorinfo(sample_dorinfo().first(5));
    expect_checks_on(info);
    EXPECT_EQ(info.port, 1);
    EXPECT_EQ(info.speed, 19200);
    EXPECT_EQ(info.caller_first_name, "");
    EXPECT_EQ(info.caller_location, "");
    EXPECT_EQ(info.security_level, 0);
    EXPECT_EQ(info.minutes_allowed, 0);
    EXPECT_EQ(info.end_time, kNow) << "the time is up at the first check";
}

TEST_F(DropFileTest, ACtrlZEndsTheFileWhereItStands) {
    // The byte 0x1A is the DOS end-of-file mark: "JO" before it is kept, "HN" and the lines after
    // it are not read. The escape in the literal stops at H because H is no hex digit; a name
    // going on with A to F would be swallowed by it.
    dorinfo(sample_dorinfo().set(7, "JO\x1aHN"));
    EXPECT_EQ(info.sysop_last_name, "Operator");
    EXPECT_EQ(info.caller_first_name, "JO");
    EXPECT_EQ(info.caller_last_name, "");
    EXPECT_EQ(info.caller_location, "");
    EXPECT_EQ(info.graphics, 0);
    EXPECT_EQ(info.minutes_allowed, 0);
}

TEST_F(DropFileTest, MinutesBecomeAnEndTimeInSixtyFourBits) {
    struct Case {
        std::string line;
        std::int16_t minutes;
        std::int64_t end_time;
    };
    // Minutes are clamped to 16 bits first and the end time is worked out from the clamped value:
    // 40000 becomes 32767, which is now plus 1,966,020 seconds. The multiplication itself needs a
    // wider type, since even 1440 minutes are 86,400 seconds. Negative minutes give an end time in
    // the past.
    const Case cases[] = {
        {"1440", 1440, kNow + 86'400},
        {"-5", -5, kNow - 300},
        {"0", 0, kNow},
        {"40000", 32767, kNow + 32767LL * 60},
        {"-40000", -32768, kNow - 32768LL * 60},
    };
    for (const Case& c : cases) {
        dorinfo(sample_dorinfo().set(12, c.line));
        EXPECT_EQ(info.minutes_allowed, c.minutes) << c.line;
        EXPECT_EQ(info.end_time, c.end_time) << c.line;
    }
}

TEST_F(DropFileTest, DorinfoIsFoundInAnyCase) {
    // Linux file names are case-sensitive, so the reader has to search the directory for a match
    // and cannot just open the upper-case name.
    scratch.write("dorinfo1.def", sample_dorinfo().text());
    read_dorinfo(info, 1, directory(), clock);
    EXPECT_EQ(info.bbs_name, "Plebix Test BBS");
}

TEST_F(DropFileTest, TheDecimalDorinfoNameWinsOverTheLetter) {
    // Both names are valid for node 10, so the result shows which one is preferred when both are
    // there.
    scratch.write("DORINFOA.DEF", sample_dorinfo().set(1, "letter").text());
    scratch.write("DORINFO10.DEF", sample_dorinfo().set(1, "decimal").text());
    read_dorinfo(info, 10, directory(), clock);
    EXPECT_EQ(info.bbs_name, "decimal");
}

TEST_F(DropFileTest, DorinfoForNodesFromTenOnByALetterOrAsTheOnlyDorinfoOfTheDirectory) {
    struct Case {
        std::int16_t node;
        std::string file_name;
    };
    // From node 10 on a letter can replace the number: 10 is A, 11 is B and 35 is Z. Node 36 has
    // no letter left, so it can be served only by the fallback to the single DORINFO file.
    const Case cases[] = {
        {10, "DORINFOA.DEF"},
        {11, "dorinfob.def"},
        {35, "DORINFOZ.DEF"},
        // Packages that write DORINFO0.DEF for node 10 and DORINFOa.DEF for node 11; any
        // node reads the one DORINFO*.DEF there is.
        {10, "DORINFO0.DEF"},
        {11, "DORINFOa.DEF"},
        {36, "dorinfoa.def"},
    };
    for (const Case& c : cases) {
        // A directory for each case is needed because a file left by an earlier case would mean
        // there is no longer a single DORINFO file to fall back on.
        testing::ScratchDirectory own;
        own.write(c.file_name, sample_dorinfo().set(1, c.file_name).text());
        // Another kind of drop file beside it must not count against the DORINFO file being the
        // only one.
        own.write("DOOR.SYS", sample_door_sys().text());
        DoorInfo read;
        read_dorinfo(read, c.node, own.path().string() + "/", clock);
        EXPECT_EQ(read.bbs_name, c.file_name);
        EXPECT_EQ(read.node, c.node);
    }
}

TEST_F(DropFileTest, WithSeveralDorinfoFilesOnlyTheNamesOfTheNodeAreRead) {
    scratch.write("DORINFOA.DEF", sample_dorinfo().text());
    scratch.write("DORINFO0.DEF", sample_dorinfo().text());
    ::testing::internal::CaptureStderr();
    // Neither file carries a name of node 36 or node 9, and with two candidates the fallback does
    // not apply. Picking one could give the caller another node's record, so the run ends.
    EXPECT_THROW(read_dorinfo(info, 36, directory(), clock), EndOfRun);
    EXPECT_THROW(read_dorinfo(info, 9, directory(), clock), EndOfRun);
    ::testing::internal::GetCapturedStderr();
}

// ---- DOOR.SYS

TEST_F(DropFileTest, DoorSysFillsEveryFieldOfItsLayout) {
    info.node = 9;
    info.bbs_name = "from before";
    info.caller_location = "from before";
    door_sys(sample_door_sys());
    expect_checks_on(info);
    EXPECT_FALSE(info.local_mode);
    EXPECT_EQ(info.port, 1);
    EXPECT_EQ(info.node, 3) << "line 4 replaces the node of the command line";
    EXPECT_EQ(info.speed, 19200);
    EXPECT_EQ(info.caller_first_name, "John");
    // The name is split at its first space and the spaces in the remainder are dropped, so "John Q
    // Public" gives "John" and "QPublic".
    EXPECT_EQ(info.caller_last_name, "QPublic");
    EXPECT_EQ(info.caller_location, "Springfield, USA");
    EXPECT_EQ(info.caller_home_phone, "555-1234");
    EXPECT_EQ(info.security_level, 100);
    EXPECT_EQ(info.minutes_allowed, 60);
    EXPECT_EQ(info.end_time, kNow + 3600);
    EXPECT_EQ(info.sysop_first_name, "Jane");
    EXPECT_EQ(info.sysop_last_name, "Operator");
    EXPECT_EQ(info.graphics, 1);
    EXPECT_EQ(info.bbs_name, "");
    EXPECT_EQ(info.title, "Plebix - V1.0");
}

// A drop file that goes on for 100 GB (a sparse copy gone wrong) is read by its start.
TEST_F(DropFileTest, AHugeFileIsReadByItsStartAlone) {
    scratch.write("DOOR.SYS", sample_door_sys().text());
    // Growing the file adds zero bytes after the sample, on most Linux file systems without using
    // disk space. A reader that loaded the whole file would try to take in 100 GiB. The 64-bit
    // operand matters, as 100 << 30 does not fit an int.
    std::filesystem::resize_file(scratch.path() / "DOOR.SYS", std::uintmax_t{100} << 30);
    read_door_sys(info, directory(), clock);
    EXPECT_EQ(info.caller_first_name, "John");
    EXPECT_EQ(info.sysop_last_name, "Operator");
    EXPECT_EQ(info.graphics, 1);
}

TEST_F(DropFileTest, DoorSysPortLine) {
    struct Case {
        std::string line;
        bool local_mode;
        std::int16_t port;
    };
    // The colon after the port number must not disturb it, and the numbers map as in DORINFO:
    // COM2: is port 1 and COM0: is local.
    for (const Case& c : {Case{"COM0:", true, 0}, Case{"COM1:", false, 0}, Case{"COM2:", false, 1}}) {
        info = DoorInfo{};
        door_sys(sample_door_sys().set(1, c.line));
        EXPECT_EQ(info.local_mode, c.local_mode) << c.line;
        EXPECT_EQ(info.port, c.port) << c.line;
    }
}

TEST_F(DropFileTest, DoorSysGraphicsFromLine39) {
    struct Case {
        DropFileLines file;
        std::int16_t graphics;
    };
    const Case cases[] = {
        {sample_door_sys().set(39, "Y"), 1}, {sample_door_sys().set(39, "yes"), 1}, {sample_door_sys().set(39, "N"), 0},
        {sample_door_sys().set(39, ""), 0},  {sample_door_sys().first(38), 0},
    };
    for (const Case& c : cases) {
        // A value no case expects is planted first, so a 0 afterwards must have been written by
        // the reader.
        info.graphics = 5;
        door_sys(c.file);
        EXPECT_EQ(info.graphics, c.graphics) << c.file.text();
    }
}

TEST_F(DropFileTest, FullNamesSplitAtTheirFirstSpace) {
    // The leading space in " Sysop" is itself the first space, so the first name is empty and the
    // whole word lands in the last name.
    door_sys(sample_door_sys().set(10, "Mary Ann Smith").set(35, " Sysop"));
    EXPECT_EQ(info.caller_first_name, "Mary");
    EXPECT_EQ(info.caller_last_name, "AnnSmith");
    EXPECT_EQ(info.sysop_first_name, "");
    EXPECT_EQ(info.sysop_last_name, "Sysop");
}

TEST_F(DropFileTest, DoorSysWithLfOnlyAndTheShortestLayoutReadsTheSame) {
    scratch.write("door.sys", sample_door_sys().first(39).text("\n"));
    read_door_sys(info, directory(), clock);
    EXPECT_EQ(info.node, 3);
    EXPECT_EQ(info.caller_last_name, "QPublic");
    EXPECT_EQ(info.sysop_last_name, "Operator");
    EXPECT_EQ(info.graphics, 1);
}

// ---- CHAIN.TXT

TEST_F(DropFileTest, ChainTxtFillsEveryFieldOfItsLayout) {
    // CHAIN.TXT gives no node, graphics or location to the reader. The values planted here must
    // still be there afterwards, unlike the BBS name that DOOR.SYS clears.
    info.node = 4;
    info.graphics = 7;
    info.caller_location = "from before";
    chain_txt(sample_chain_txt());
    expect_checks_on(info);
    EXPECT_EQ(info.node, 4);
    EXPECT_EQ(info.caller_first_name, "John");
    EXPECT_EQ(info.caller_last_name, "QPublic");
    EXPECT_EQ(info.security_level, 100);
    EXPECT_EQ(info.minutes_allowed, 60);
    EXPECT_EQ(info.end_time, kNow + 3600);
    EXPECT_EQ(info.speed, 19200);
    EXPECT_FALSE(info.local_mode);
    EXPECT_EQ(info.port, 1);
    EXPECT_EQ(info.bbs_name, "Plebix Test BBS");
    EXPECT_EQ(info.sysop_first_name, "Jane");
    EXPECT_EQ(info.sysop_last_name, "Operator");
    EXPECT_EQ(info.graphics, 7);
    EXPECT_EQ(info.caller_location, "from before");
}

TEST_F(DropFileTest, ChainTxtSecondsBecomeWholeMinutes) {
    struct Case {
        std::string line;
        std::int16_t minutes;
    };
    // Division drops the remainder toward zero, so -119 seconds is -1 minute and not -2. Seconds
    // must not be cut to 16 bits before dividing: 100000 has to give 1666. Only the quotient is
    // clamped, as 4000000 / 60 = 66666 becomes 32767.
    const Case cases[] = {
        {"119", 1}, {"59", 0}, {"-119", -1}, {"100000", 1666}, {"4000000", 32767}, {"-4000000", -32768}, {"", 0},
    };
    for (const Case& c : cases) {
        chain_txt(sample_chain_txt().set(16, c.line));
        EXPECT_EQ(info.minutes_allowed, c.minutes) << c.line;
        // The end time follows the whole minutes, not the seconds in the file: 119 seconds leave
        // the caller 60.
        EXPECT_EQ(info.end_time, kNow + std::int64_t{c.minutes} * 60) << c.line;
    }
}

TEST_F(DropFileTest, ChainTxtSpeedZeroOrPortZeroMeansLocalMode) {
    struct Case {
        std::string speed;
        std::string port;
        bool local_mode;
        std::int16_t port_number;
        std::uint16_t stored_speed;
    };
    // Either zero alone makes the run local, yet the other value is still stored: speed 0 with
    // port 2 keeps port 1, and port 0 with speed 9600 keeps the speed.
    const Case cases[] = {
        {"0", "2", true, 1, 0},        {"9600", "0", true, 0, 9600},    {"0", "0", true, 0, 0},
        {"9600", "2", false, 1, 9600}, {"57600", "1", false, 0, 38400},
    };
    for (const Case& c : cases) {
        info = DoorInfo{};
        chain_txt(sample_chain_txt().set(20, c.speed).set(21, c.port));
        EXPECT_EQ(info.local_mode, c.local_mode) << "speed " << c.speed << ", port " << c.port;
        EXPECT_EQ(info.port, c.port_number) << "speed " << c.speed << ", port " << c.port;
        EXPECT_EQ(info.speed, c.stored_speed) << "speed " << c.speed << ", port " << c.port;
    }
}

// ---- DOOR32.SYS

// A descriptor left open across exec, as a BBS leaves the caller's socket for the door.
class InheritedSocket {
public:
    // The pair is connected from the start and made without SOCK_CLOEXEC, so both ends look like
    // descriptors handed down by a parent process.
    InheritedSocket() {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) throw std::runtime_error("socketpair");
    }
    ~InheritedSocket() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int door_end() const { return fds_[0]; }
    // A descriptor of the process's own, as the door opens them: close-on-exec.
    int own_end() const {
        ::fcntl(fds_[1], F_SETFD, FD_CLOEXEC);
        // The flag belongs to this descriptor alone, so door_end() stays inheritable and one
        // object supplies both the accepted and the ignored handle.
        return fds_[1];
    }

private:
    int fds_[2];
};

// The far end of a pty, left open across exec as a BBS leaves a serial port.
class InheritedTerminal {
public:
    // The access mode applies to the end handed to the door. O_RDONLY makes a real terminal that
    // must still be refused, because a line has to be read and written.
    explicit InheritedTerminal(int access = O_RDWR) {
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The far end can be opened only after these calls have succeeded.
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0)
            throw std::runtime_error("posix_openpt");
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process, where
        // closing it could raise a hangup signal.
        fd_ = ::open(::ptsname(controller_), access | O_NOCTTY);
        if (fd_ < 0) throw std::runtime_error("pty");
    }
    ~InheritedTerminal() {
        ::close(fd_);
        ::close(controller_);
    }
    int fd() const { return fd_; }

private:
    int controller_ = -1;
    int fd_ = -1;
};

// An inherited descriptor of the given kind, to be named as a comm handle.
class InheritedDescriptor {
public:
    // Takes over the descriptor and closes it at the end. A failed open is stopped here because
    // its -1 would otherwise be written to the drop file as a handle, and -1 is a valid way to ask
    // for standard I/O.
    explicit InheritedDescriptor(int fd) : fd_(fd) {
        if (fd_ < 0) throw std::runtime_error("descriptor");
    }
    ~InheritedDescriptor() { ::close(fd_); }
    std::string handle() const { return std::to_string(fd_); }

private:
    int fd_;
};

// A handle that names something other than a line is refused before anything is sent or
// read: the door once wrote its screens into a log file and took keys from a file.
TEST_F(DropFileTest, Door32SysRefusesAHandleThatIsNoLine) {
    scratch.write("door.log", "the BBS's own log\n");
    // Opened without O_CLOEXEC on purpose: a close-on-exec descriptor would be taken for one of
    // the door's own and passed over, and its kind would not be what gets it refused.
    const InheritedDescriptor log_file(::open((scratch.path() / "door.log").c_str(), O_RDWR));
    const InheritedDescriptor null_device(::open("/dev/null", O_RDWR));
    const InheritedDescriptor directory_fd(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY));
    const InheritedDescriptor listener(::socket(AF_INET, SOCK_STREAM, 0));
    // The port stays zero, so the system picks a free one and the test cannot collide with a
    // running service.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(std::stoi(listener.handle()), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(std::stoi(listener.handle()), 1), 0);
    const InheritedDescriptor unconnected(::socket(AF_INET, SOCK_STREAM, 0));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const InheritedDescriptor pipe_read(pipe_ends[0]);
    const InheritedDescriptor pipe_write(pipe_ends[1]);
    const InheritedSocket socket;
    const InheritedTerminal read_only_port(O_RDONLY);
    // The text in what follows the handle in the message. The same log file appears with both comm
    // types because type 2 asks for a connected socket and type 1 for a terminal.
    const struct {
        const char* comm_type;
        std::string handle;
        std::string what;
    } cases[] = {
        {"2", log_file.handle(), "is a regular file, not a connected socket"},
        {"1", log_file.handle(), "is a regular file, not a terminal"},
        {"2", null_device.handle(), "is a character device that is no terminal, not a connected socket"},
        {"2", directory_fd.handle(), "is a directory, not a connected socket"},
        {"2", listener.handle(), "is a listening socket, not a connected socket"},
        {"2", unconnected.handle(), "is a socket that is not connected"},
        {"2", pipe_read.handle(), "is a pipe, not a connected socket"},
        {"1", std::to_string(socket.door_end()), "is a socket, not a terminal"},
        {"1", std::to_string(read_only_port.fd()), "is a terminal not open for reading and writing"},
    };
    for (const auto& c : cases) {
        scratch.write("DOOR32.SYS", sample_door32_sys(c.comm_type, c.handle).text());
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(read_door32_sys(info, directory(), clock), EndOfRun) << c.what;
        // The whole output is compared, so a second message or a different order of the two lines
        // fails as well.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open input file.\nplebix: drop file " +
                                                                directory() + "DOOR32.SYS: comm handle " + c.handle +
                                                                " " + c.what + "\n");
    }
    // The log was open for writing during its two cases, so its unchanged content shows that the
    // refusal came before any output.
    EXPECT_EQ(scratch.read("door.log"), "the BBS's own log\n");
}

TEST_F(DropFileTest, Door32SysFillsEveryFieldOfItsLayout) {
    info.node = 3;
    // Comm type 1 with handle -1 is still a remote caller, but without an inherited line, hence
    // the -1 expected below.
    door32_sys(sample_door32_sys("1"));
    expect_checks_on(info);
    EXPECT_FALSE(info.local_mode);
    // The file says 115200; the stored speed is held at 38400 as in the other layouts.
    EXPECT_EQ(info.speed, 38400);
    EXPECT_EQ(info.bbs_name, "Plebix Test BBS");
    EXPECT_EQ(info.caller_first_name, "John");
    EXPECT_EQ(info.caller_last_name, "QPublic");
    EXPECT_EQ(info.security_level, 100);
    EXPECT_EQ(info.minutes_allowed, 45);
    EXPECT_EQ(info.end_time, kNow + 45 * 60);
    EXPECT_EQ(info.graphics, 1);
    EXPECT_EQ(info.node, 7);
    EXPECT_EQ(info.inherited_line, -1);
    EXPECT_FALSE(info.telnet_line);
}

TEST_F(DropFileTest, Door32SysCases) {
    const InheritedSocket socket;
    const InheritedTerminal port;
    // Descriptor numbers differ from run to run, so the handles are turned into text here and not
    // written into the table.
    const std::string inherited = std::to_string(socket.door_end());
    const std::string own = std::to_string(socket.own_end());
    // The defaults describe what the plain sample gives, so a case names just what differs from
    // it. Designated initialisers must follow the order of these members.
    struct Case {
        const char* name;
        DropFileLines file;
        std::string line_end = "\r\n";
        std::string file_name = "DOOR32.SYS";
        // What the run takes from it.
        bool local_mode = false;
        int inherited_line = -1;
        bool telnet_line = false;
        std::string first_name = "John";
        std::string last_name = "QPublic";
        std::int16_t node = 7;
        std::int16_t minutes = 45;
    };
    // A handle becomes the line only if it is open and inheritable; a closed one, a close-on-exec
    // one, -1 and 1 leave inherited_line at -1. Telnet goes with an inherited socket of comm type
    // 2, not with the type alone. Comm type 0 ignores even a good handle.
    const Case cases[] = {
        {.name = "comm type 0 is local", .file = sample_door32_sys("0", inherited), .local_mode = true},
        {.name = "comm type 1 with its port",
         .file = sample_door32_sys("1", std::to_string(port.fd())),
         .inherited_line = port.fd()},
        {.name = "comm type 2 with its socket",
         .file = sample_door32_sys("2", inherited),
         .inherited_line = socket.door_end(),
         .telnet_line = true},
        {.name = "handle -1 is standard I/O", .file = sample_door32_sys("2", "-1")},
        {.name = "a handle not open", .file = sample_door32_sys("2", "999")},
        {.name = "a handle of the door's own", .file = sample_door32_sys("2", own)},
        {.name = "handle 1 is standard I/O, no telnet", .file = sample_door32_sys("2", "1")},
        {.name = "empty real name: the handle",
         .file = sample_door32_sys().set(6, ""),
         .first_name = "JQP",
         .last_name = ""},
        {.name = "a long name kept whole",
         .file = sample_door32_sys().set(6, "Bartholomew Theodore Featherstonehaugh-Cholmondeley"),
         .first_name = "Bartholomew",
         .last_name = "TheodoreFeatherstonehaugh-Cholmondeley"},
        {.name = "node 123", .file = sample_door32_sys().set(11, "123"), .node = 123},
        {.name = "minutes 0", .file = sample_door32_sys().set(9, "0"), .minutes = 0},
        {.name = "lower-case file name", .file = sample_door32_sys(), .file_name = "door32.sys"},
        {.name = "LF line ends", .file = sample_door32_sys(), .line_end = "\n"},
        {.name = "a short file keeps the node given", .file = sample_door32_sys().first(6), .node = 3, .minutes = 0},
    };
    for (const Case& c : cases) {
        // The file name's case varies between cases, and on a case-sensitive file system a shared
        // directory would end up holding DOOR32.SYS and door32.sys together.
        testing::ScratchDirectory own_directory;
        own_directory.write(c.file_name, c.file.text(c.line_end));
        DoorInfo read;
        read.node = 3;
        read_door32_sys(read, own_directory.path().string() + "/", clock);
        expect_checks_on(read);
        EXPECT_EQ(read.local_mode, c.local_mode) << c.name;
        EXPECT_EQ(read.inherited_line, c.inherited_line) << c.name;
        EXPECT_EQ(read.telnet_line, c.telnet_line) << c.name;
        EXPECT_EQ(read.caller_first_name, c.first_name) << c.name;
        EXPECT_EQ(read.caller_last_name, c.last_name) << c.name;
        EXPECT_EQ(read.node, c.node) << c.name;
        EXPECT_EQ(read.minutes_allowed, c.minutes) << c.name;
        EXPECT_EQ(read.end_time, kNow + c.minutes * 60) << c.name;
    }
}

// ---- files that cannot be read

// What the door says on standard error when a drop file cannot be read: the line BBS
// packages know, then the path tried and why.
std::string cannot_open(const std::string& path, const std::string& reason) {
    return "Cannot open input file.\nplebix: drop file " + path + ": " + reason + "\n";
}

TEST_F(DropFileTest, AFileThatCannotBeReadEndsTheRunWithAMessageNamingItAndWhy) {
    // Setting up and reading are separate steps so that only the read runs inside the try block,
    // with standard error captured.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> read;
        std::string path;
        const char* reason;
    };
    const std::string dir = directory();
    // The order matters because the cases share one scratch directory: the DOOR.SYS directory made
    // by the fifth case stays there, so the case of the missing DOOR.SYS has to come before it.
    const Case cases[] = {
        {"missing DORINFO1.DEF", [] {}, [&] { read_dorinfo(info, 1, dir, clock); }, dir + "DORINFO1.DEF",
         "No such file or directory"},
        {"missing DOOR.SYS", [] {}, [&] { read_door_sys(info, dir, clock); }, dir + "DOOR.SYS",
         "No such file or directory"},
        {"missing CHAIN.TXT", [] {}, [&] { read_chain_txt(info, dir, clock); }, dir + "CHAIN.TXT",
         "No such file or directory"},
        {"missing DOOR32.SYS", [] {}, [&] { read_door32_sys(info, dir, clock); }, dir + "DOOR32.SYS",
         "No such file or directory"},
        {"DOOR.SYS a directory", [&] { std::filesystem::create_directory(scratch.path() / "DOOR.SYS"); },
         [&] { read_door_sys(info, dir, clock); }, dir + "DOOR.SYS", "Is a directory"},
        {"a directory that does not exist", [] {}, [&] { read_chain_txt(info, dir + "nowhere/", clock); },
         dir + "nowhere/CHAIN.TXT", "No such file or directory"},
    };
    for (const Case& c : cases) {
        c.prepare();
        ::testing::internal::CaptureStderr();
        // Caught by hand and not with EXPECT_THROW, so that the exit code can be checked too.
        try {
            c.read();
            ADD_FAILURE() << c.name << ": read without a file";
        } catch (const EndOfRun& end) {
            EXPECT_EQ(end.exit_code, 1) << c.name;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), cannot_open(c.path, c.reason)) << c.name;
    }
}

// ---- files read in part

using Problems = std::vector<std::string>;

TEST_F(DropFileTest, SoundFilesLeaveNoProblems) {
    // These samples are the baseline for the next test: a problem listed there must come from the
    // line the case changed. A handle of -1 is not a problem either.
    EXPECT_EQ(dorinfo(sample_dorinfo()).drop_file_problems, Problems{});
    EXPECT_EQ(door_sys(sample_door_sys()).drop_file_problems, Problems{});
    EXPECT_EQ(chain_txt(sample_chain_txt()).drop_file_problems, Problems{});
    EXPECT_EQ(door32_sys(sample_door32_sys()).drop_file_problems, Problems{});
}

// Each is still read as it stands; what the door needed and did not find is noted.
TEST_F(DropFileTest, WhatTheReaderNeededAndDidNotFindIsNoted) {
    struct Case {
        const char* name;
        std::function<DoorInfo()> read;
        Problems problems;
    };
    const Case cases[] = {
        {"an empty DOOR.SYS",
         [this] { return door_sys(DropFileLines({})); },
         {"DOOR.SYS line 1 (port) is missing", "DOOR.SYS line 4 (node) is missing",
          "DOOR.SYS line 10 (caller's name) is missing", "DOOR.SYS line 19 (minutes left) is missing",
          "DOOR.SYS gives the caller 0 minutes: the run ends at once"}},
        {"DOOR.SYS cut short after line 12",
         [this] { return door_sys(sample_door_sys().first(12)); },
         {"DOOR.SYS line 19 (minutes left) is missing", "DOOR.SYS gives the caller 0 minutes: the run ends at once"}},
        {"DOOR.SYS with words for numbers",
         [this] { return door_sys(sample_door_sys().set(4, "three").set(19, "sixty")); },
         {"DOOR.SYS line 4 (node) is not a number: \"three\"",
          "DOOR.SYS line 19 (minutes left) is not a number: \"sixty\"",
          "DOOR.SYS gives the caller 0 minutes: the run ends at once"}},
        {"DORINFO of zero minutes",
         [this] { return dorinfo(sample_dorinfo().set(12, "0")); },
         {"DORINFO1.DEF gives the caller 0 minutes: the run ends at once"}},
        {"DORINFO without a name",
         [this] { return dorinfo(sample_dorinfo().set(7, "")); },
         {"DORINFO1.DEF line 7 (caller's first name) is empty"}},
        {"CHAIN.TXT of 30 seconds",
         [this] { return chain_txt(sample_chain_txt().set(16, "30")); },
         {"CHAIN.TXT gives the caller 0 minutes: the run ends at once"}},
        {"DOOR32.SYS without a name",
         [this] { return door32_sys(sample_door32_sys().set(6, "").set(7, "")); },
         {"DOOR32.SYS lines 6 and 7 (caller's name and handle) are empty"}},
        {"DOOR32.SYS of negative minutes",
         [this] { return door32_sys(sample_door32_sys().set(9, "-5")); },
         {"DOOR32.SYS gives the caller -5 minutes: the run ends at once"}},
    };
    for (const Case& c : cases) {
        // The lambdas fill the fixture's info when they are called, so the reset has to come
        // before the call.
        info = DoorInfo{};
        EXPECT_EQ(c.read().drop_file_problems, c.problems) << c.name;
    }
}

// Without the comm type the door cannot tell whether a caller is on a line at all, and a
// node that is no number would put the caller on some other node's files.
TEST_F(DropFileTest, ADoor32SysWhoseCommTypeOrNodeIsNoNumberCannotBeRead) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;
    };
    const std::string path = directory() + "DOOR32.SYS";
    const Case cases[] = {
        {"two words", "hello\r\nworld\r\n", path + ": line 1 (comm type) is not a number: \"hello\""},
        {"empty", "", path + ": line 1 (comm type) is missing"},
        {"node a word", sample_door32_sys().set(11, "seven").text(),
         path + ": line 11 (node) is not a number: \"seven\""},
    };
    for (const Case& c : cases) {
        scratch.write("DOOR32.SYS", c.bytes);
        ::testing::internal::CaptureStderr();
        try {
            read_door32_sys(info, directory(), clock);
            ADD_FAILURE() << c.name << ": read";
        } catch (const EndOfRun& end) {
            EXPECT_EQ(end.exit_code, 1) << c.name;
            // The exception carries the same text as the second line on standard error, without
            // the program name in front.
            EXPECT_EQ(end.reason, "drop file " + c.why) << c.name;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Cannot open input file.\nplebix: drop file " + c.why + "\n")
            << c.name;
    }
}

TEST_F(DropFileTest, AFileWithoutReadPermissionEndsTheRunWithAMessage) {
    scratch.write("CHAIN.TXT", sample_chain_txt().text());
    // Root can read a file whatever its mode, so removing the permission proves nothing until
    // root's rights are given up.
    testing::run_without_root(scratch.path(), [&] {
        ::chmod((scratch.path() / "CHAIN.TXT").c_str(), 0);
        // Into a file of its own: a child without root's rights has its standard error
        // captured already.
        const std::string said = scratch.write("stderr", "");
        // Keeps a copy of the real standard error so it can be put back after the read.
        const int saved = ::dup(STDERR_FILENO);
        const int into = ::open(said.c_str(), O_WRONLY | O_CLOEXEC);
        ::dup2(into, STDERR_FILENO);
        // EXPECT_THROW catches the exception here, so the lines that restore standard error run
        // whether or not the read fails as expected.
        EXPECT_THROW(read_chain_txt(info, directory(), clock), EndOfRun);
        ::dup2(saved, STDERR_FILENO);
        ::close(into);
        ::close(saved);
        // Checked after the descriptor is restored, so the file holds just what was written during
        // the read.
        EXPECT_EQ(scratch.read("stderr"), cannot_open(directory() + "CHAIN.TXT", "Permission denied"));
    });
}

}  // namespace
}  // namespace plebix
