/*
 * Runs the admin tool's bulletin and html commands on a scratch board and compares exit code,
 * standard output, standard error and the files left behind with exact values. A test first writes
 * the board's files through the fixture, then calls run() with the command's arguments, then looks
 * at the result. The bulletin's bytes are held against stored files, while tests shared by both
 * commands take the command as their parameter. The last tests call replace_file directly, with no
 * board, for file modes and a failed write.
 */
#include "admin/bulletin_command.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "admin/admin_fixture.hpp"
#include "admin/results_output.hpp"
#include "store/write_limit.hpp"
#include "support/case_name.hpp"
#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix::testing {
namespace {

const std::filesystem::path kExpectedDir = std::filesystem::path(PLEBIX_SOURCE_DIR) / "tests/admin/expected";

// Opens in binary so that CR LF and bytes from 0x80 up arrive as stored. A file that cannot be
// opened gives an empty string and no error: a case whose expected file is absent then fails at
// the comparison.
std::string read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct BulletinCase {
    const char* name;
    std::vector<std::string> args;
    const char* expected_file;  // in tests/admin/expected
    // True writes VOTES.DAT with no topic in use; the file still exists, so the command succeeds
    // and does not report it missing.
    bool empty_board = false;
};

class BulletinBytes : public AdminFixture, public ::testing::WithParamInterface<BulletinCase> {};

// PLEBIX_UPDATE_EXPECTED=1 writes the files anew from what the tool makes; every change
// to them is then read in the diff before it is committed.
TEST_P(BulletinBytes, AreTheExpectedFile) {
    write_topics(GetParam().empty_board ? std::map<int, TopicRecord>{} : results_board());
    const AdminRun result = run(GetParam().args);
    // Stops here on failure, ahead of the update below, so a run that failed cannot replace an
    // expected file with its partial output.
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::filesystem::path expected = kExpectedDir / GetParam().expected_file;
    // The temporary stream is closed at the end of this statement, so the comparison below already
    // reads the new bytes; in an update run it passes unless the write itself failed.
    if (std::getenv("PLEBIX_UPDATE_EXPECTED")) std::ofstream(expected, std::ios::binary) << result.out;
    EXPECT_EQ(result.out, read_whole(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Bulletin, BulletinBytes,
    ::testing::Values(BulletinCase{"ansi_cp437", {"bulletin"}, "bulletin.ans"},
                      BulletinCase{"ansi_utf8", {"bulletin", "--charset", "utf-8"}, "bulletin-utf8.ans"},
                      BulletinCase{"text", {"bulletin", "--format", "text"}, "bulletin.txt"},
                      BulletinCase{"text_40_columns", {"bulletin", "--format=text", "--width=40"}, "bulletin-40.txt"},
                      // In the order asked for, each once.
                      BulletinCase{"some_topics", {"bulletin", "--topics", "4,1,4"}, "bulletin-topics.ans"},
                      BulletinCase{"no_topics", {"bulletin", "--format", "text"}, "bulletin-empty.txt", true}),
    CaseName{});

using Bulletin = AdminFixture;

TEST_F(Bulletin, CharsetsDifferInTheEncodingAlone) {
    write_topics(results_board());
    const AdminRun cp437 = run({"bulletin"});
    const AdminRun utf8 = run({"bulletin", "--charset", "utf-8"});
    std::string decoded;
    // Turns the CP437 output into UTF-8 byte by byte, so that equality with the second run proves
    // layout and colours the same in both.
    for (const char c : cp437.out) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            decoded += c;
        } else {
            append_utf8(decoded, cp437_to_unicode(byte));
        }
    }
    EXPECT_EQ(decoded, utf8.out);
}

TEST_F(Bulletin, SendsNoEscapeSequenceButItsOwnColours) {
    write_topics(results_board());  // topic 6 holds ESC [ 5 ; 3 1 m
    const std::string ansi = run({"bulletin"}).out;
    int colours = 0;
    for (std::size_t at = ansi.find('\x1B'); at != std::string::npos; at = ansi.find('\x1B', at + 1)) {
        // An allowed sequence is ESC [ 0 and then ; or m. The one in topic 6 has 5 after the
        // bracket, so it would fail at the third byte if it came through.
        EXPECT_TRUE(ansi.compare(at, 4, "\x1B[0;") == 0 || ansi.compare(at, 4, "\x1B[0m") == 0) << at;
        ++colours;
    }
    // Without this the loop would pass on output that holds no escape at all.
    EXPECT_GT(colours, 0);
    EXPECT_EQ(run({"bulletin", "--format", "text"}).out.find('\x1B'), std::string::npos);
}

TEST_F(Bulletin, DatesTheResultsInTheBoardsLocalTimeWithItsZone) {
    write_topics(results_board());
    // A POSIX rule that needs no zone database: CET is one hour ahead of UTC, with summer time
    // from the last Sunday in March to the last in October. The run's moment is 21:30 UTC in
    // December, so 22:30 CET is expected.
    const TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string text = run({"bulletin", "--format", "text"}).out;
    EXPECT_TRUE(text.starts_with("Voting results as of 2026-12-24 22:30 CET\r\n")) << text.substr(0, 80);
}

TEST_F(Bulletin, RefusesATopicNotInUse) {
    write_topics(results_board());
    // Topic 2 exists, yet one unknown number refuses the whole request: standard output stays
    // empty instead of carrying the part that could be shown.
    const AdminRun result = run({"bulletin", "--topics", "2,7"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "No topic 7: 6 topics are in use\n");
}

TEST(SelectTopics, NamesTheTopicsInUse) {
    // One topic in slot 4, numbered 1. Selection goes by the number, a number given twice counts
    // once, and an empty list selects what is in use, not nothing.
    const std::vector<ExportedTopic> one{{1, 4, "Only", "Sysop", true, 0, {}}};
    EXPECT_EQ(select_topics(one, {0}).problem, "No topic 0: 1 topic is in use");
    EXPECT_EQ(select_topics(one, {1, 1}).topics.size(), 1u);
    EXPECT_EQ(select_topics(one, {}).topics.size(), 1u);
}

// ---- both results views: refusals, -o and the lock ----

struct ViewCase {
    const char* name;
    std::vector<std::string> args;
};

const auto kViews = ::testing::Values(ViewCase{"bulletin", {"bulletin"}}, ViewCase{"html", {"html"}});

class ResultsView : public AdminFixture, public ::testing::WithParamInterface<ViewCase> {
protected:
    // Appends to a copy of the parameter's arguments, so the command name stays first and the
    // shared parameter is unchanged for later calls in the same test.
    AdminRun run_with(const std::vector<std::string>& more) {
        std::vector<std::string> args = GetParam().args;
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
    // Does not descend into subdirectories. A directory is read in no fixed order, so the names
    // are sorted; by byte value capitals come first, hence VOTES.DAT ahead of results.out.
    std::vector<std::string> directory_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(ResultsView, RefusesInOneLineWithoutVotesDat) {
    const AdminRun result = run_with({});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "VOTES.DAT: missing (plebix-admin init creates it)\n");
}

TEST_P(ResultsView, RefusesInOneLineWhenVotesDatCannotBeRead) {
    // Even root cannot read a directory as the file.
    std::filesystem::create_directory(scratch.path() / "VOTES.DAT");
    const AdminRun result = run_with({"-o", (scratch.path() / "out").string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "VOTES.DAT could not be opened: not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "out"));
}

TEST_P(ResultsView, WritesTheFileGivenWholeAndLeavesNothingElse) {
    write_topics(results_board());
    const AdminRun on_stdout = run_with({});
    ASSERT_EQ(on_stdout.code, 0) << on_stdout.err;

    const std::filesystem::path target = scratch.path() / "results.out";
    scratch.write("results.out", "the old file");
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const AdminRun to_file = run_with({"-o", target.string()});
    ASSERT_EQ(to_file.code, 0) << to_file.err;
    EXPECT_EQ(to_file.out + to_file.err, "");
    EXPECT_EQ(scratch.read("results.out"), on_stdout.out);
    // Renamed over the old file, not written into it: a reader holding the old one keeps it.
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // The old file still exists while the new one is written, so the two cannot have the same
    // inode number; writing in place would leave it unchanged.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"VOTES.DAT", "results.out"}));
}

TEST_P(ResultsView, SaysInOneLineWhenTheFileCannotBeWritten) {
    write_topics(results_board());
    const std::string target = (scratch.path() / "no-such-dir" / "results.out").string();
    const AdminRun result = run_with({"-o", target});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, target + ": cannot be created: No such file or directory\n");
}

// An -o that names a board file, by any path, link or case, must never touch it.
TEST_P(ResultsView, RefusesATargetThatIsABoardFile) {
    write_topics(results_board());
    write_users({caller("Ann", "Lee", {{0, 1}})});
    scratch.write("VOTES.EXT", "side file");
    const std::filesystem::path board = scratch.path();
    std::filesystem::create_directory(board / "web");
    // Neither link shows the board file's name in its path, and the hard link cannot even be
    // resolved to it: only comparing the files themselves can tell that they are the same.
    std::filesystem::create_symlink(board / "USER_IDX.DAT", board / "web/results.html");
    std::filesystem::create_hard_link(board / "VOTES.DAT", board / "web/copy.ans");
    const std::map<std::string, std::string> before = {{"VOTES.DAT", file_bytes("VOTES.DAT")},
                                                       {"USER_IDX.DAT", file_bytes("USER_IDX.DAT")},
                                                       {"VOTES.EXT", file_bytes("VOTES.EXT")}};
    const struct {
        std::filesystem::path target;
        const char* file;
    } cases[] = {
        {board / "VOTES.DAT", "VOTES.DAT"},           {board / "web/../USER_IDX.DAT", "USER_IDX.DAT"},
        {board / "votes.ext", "VOTES.EXT"},            // the name in another case
        {board / "web/results.html", "USER_IDX.DAT"},  // a symlink to it
        {board / "web/copy.ans", "VOTES.DAT"},         // a hard link to it
    };
    for (const auto& c : cases) {
        const AdminRun result = run_with({"-o", c.target.string()});
        EXPECT_EQ(result.code, 1) << c.target;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.target.string() + ": is the board's " + c.file + "; nothing was written\n");
    }
    for (const auto& [name, bytes] : before) EXPECT_EQ(file_bytes(name), bytes) << name;
    // Replacing the link by a regular file would leave USER_IDX.DAT's bytes intact and still break
    // the link, so it is looked at separately.
    EXPECT_TRUE(std::filesystem::is_symlink(board / "web/results.html"));
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"USER_IDX.DAT", "VOTES.DAT", "VOTES.EXT", "web"}));
}

TEST_P(ResultsView, RefusesADirectoryAndNamesIt) {
    write_topics(results_board());
    const AdminRun result = run_with({"-o", scratch.path().string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, scratch.path().string() + ": is a directory, not a file\n");
}

TEST_P(ResultsView, ReplacesTheFileASymlinkNamesAndKeepsTheLink) {
    write_topics(results_board());
    const std::string expected = run_with({}).out;
    std::filesystem::create_directory(scratch.path() / "www");
    scratch.write("www/polls.html", "old");
    const std::filesystem::path link = scratch.path() / "polls.html";
    // The link's text is relative and counts from the directory the link is in, not from the
    // working directory of the test.
    std::filesystem::create_symlink("www/polls.html", link);
    const AdminRun result = run_with({"-o", link.string()});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(scratch.read("www/polls.html"), expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path() / "www"), {}), 1);
}

// A FIFO (or a device) is written into as it stands, never renamed over.
TEST_P(ResultsView, WritesIntoAFifoInPlace) {
    write_topics(results_board());
    const std::string expected = run_with({}).out;
    const std::filesystem::path fifo = scratch.path() / "feed";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread,
    // started before run(); in one thread neither open would return.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const AdminRun result = run_with({"-o", fifo.string()});
    // Joined before the ASSERT below, which returns from the test on failure: destroying a thread
    // that is still joinable ends the whole process. It also makes received complete before it is
    // read.
    reader.join();
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(received, expected);
    struct stat after {};
    ASSERT_EQ(::lstat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"VOTES.DAT", "feed"}));
}

TEST_P(ResultsView, DashIsStandardOutput) {
    write_topics(results_board());
    const AdminRun plain = run_with({});
    const AdminRun dash = run_with({"-o", "-"});
    EXPECT_EQ(dash.code, 0);
    EXPECT_EQ(dash.out, plain.out);
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"VOTES.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(Results, ResultsView, kViews, CaseName{});

TEST(ReplaceFile, KeepsTheModeOfTheFileItReplaces) {
    ScratchDirectory scratch;
    const std::filesystem::path path = scratch.path() / "results.html";
    scratch.write("results.html", "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(replace_file(path, "new"), std::nullopt);
    struct stat replaced {};
    ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);

    const std::filesystem::path fresh = scratch.path() / "fresh.html";
    // Fixed for this call so that the result does not depend on who runs the tests: 0666 without
    // the bits of 022 is 0644. The umask belongs to the whole process, so it is put back
    // afterwards.
    const mode_t umask_was = ::umask(022);
    ASSERT_EQ(replace_file(fresh, "new"), std::nullopt);
    ::umask(umask_was);
    struct stat made {};
    ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0644u);  // as readable as a file the shell makes, not 0600
}

TEST(ReplaceFile, LeavesTheOldFileAndNoPartWhenTheDiskRefuses) {
    ScratchDirectory scratch;
    scratch.write("results.out", "the old file");
    // Writes past 100 bytes fail in the child, as on a full disk.
    const bool reported = with_write_limit(100, [&] {
        // 4096 bytes cannot fit under the limit of 100. The optional is tested before it is
        // dereferenced, so an unexpected success gives false rather than undefined behaviour.
        const auto problem = replace_file(scratch.path() / "results.out", std::string(4096, 'x'));
        return problem && problem->starts_with("cannot be written: ");
    });
    EXPECT_TRUE(reported);
    EXPECT_EQ(scratch.read("results.out"), "the old file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

}  // namespace
}  // namespace plebix::testing
