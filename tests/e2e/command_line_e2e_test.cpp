// Both programs run from a script or a package's build, their output going to pipes
// rather than a terminal: what they say on each stream and how they end.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "e2e/temp_board.hpp"

// Spawns a program with its two output streams on separate pipes, collects both texts and the exit
// code, and compares them with what is expected. One runner serves both a table of single
// invocations and a scripted sequence of admin commands. In that sequence each command is a new
// process, so only the files in the board directory carry state from one step to the next, and the
// steps depend on their order.
extern char** environ;

namespace plebix {
namespace {

struct PipedRun {
    // Stays -1 until the child has been reaped.
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the program in the directory with standard input from /dev/null and standard
// output and error to pipes, and reads both to their end.
PipedRun run_piped(const std::string& binary, std::vector<std::string> arguments,
                   const std::filesystem::path& directory) {
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (pipe(out.data()) != 0 || pipe(err.data()) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The change of directory happens in the child before the program is loaded, so a relative
    // binary path would be looked up from that directory.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // These closes must come after the two dup2 actions, which still need the write ends.
    for (const int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // The program name goes in before the pointers are gathered, since inserting afterwards could
    // move the strings and leave argv dangling.
    arguments.insert(arguments.begin(), binary);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the reads below would never see end of file even
    // after the child exits.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) throw std::runtime_error("posix_spawn");

    PipedRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    // Both pipes are drained together, because a child blocked on a full error pipe would never
    // finish its output. A closed stream is marked with -1, which poll ignores.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // The ten seconds limit each silence, not the whole run: a program that keeps writing can
        // take longer.
        if (poll(fds, 2, 10'000) <= 0) break;  // a program that hangs fails on its exit code below
        for (int i = 0; i < 2; ++i) {
            // Testing for any event, not just POLLIN, lets a bare hang-up through to read, which
            // then returns 0 and closes the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd < 0) continue;
        kill(child, SIGKILL);  // still writing after ten quiet seconds: it hangs
        close(fd.fd);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Follows the shell's convention for death by signal: a child killed above gives 128 + 9 =
    // 137, which matches none of the codes expected here.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

struct PipedCase {
    const char* name;
    const char* binary;
    std::vector<std::string> arguments;
    int exit_code;
    std::string out_starts;  // standard output begins with this ("" for nothing at all)
    std::string err;         // standard error, exactly
};

// googletest finds this overload by its argument type and uses it to print the parameter as its
// name.
void PrintTo(const PipedCase& c, std::ostream* out) { *out << c.name; }

class PipedOutput : public ::testing::TestWithParam<PipedCase> {};

TEST_P(PipedOutput, GoesToTheRightStreamWithTheRightExitCode) {
    const PipedCase& c = GetParam();
    const TempBoard board;
    const PipedRun run = run_piped(c.binary, c.arguments, board.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out_starts)) << run.out;
    // Every string starts with "", so the check above proves nothing for a case that expects
    // silence; this one does.
    if (c.out_starts.empty()) {
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err);
}

// Compared whole, newline included, for both a call without arguments and one with three.
const std::string kUsageLine =
    "plebix: Error - Command Line Parameters Not Specified or Incorrect. Usage: plebix <Node> <Dropfile Type> "
    "<Path to Door Drop File> </Program>; plebix --help tells more.\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, PipedOutput,
    ::testing::Values(
        PipedCase{"DoorHelp", PLEBIX_BINARY, {"--help"}, 0, "Usage: plebix [--SETTING=VALUE]... NODE", ""},
        PipedCase{"DoorVersion", PLEBIX_BINARY, {"--version"}, 0, "plebix (Plebix) 1.0.0\n", ""},
        PipedCase{"DoorWithoutArguments", PLEBIX_BINARY, {}, 1, "", kUsageLine},
        PipedCase{"DoorWithThreeArguments", PLEBIX_BINARY, {"1", "1", "."}, 1, "", kUsageLine},
        // getaddrinfo would have connected to port 99999 modulo 65536.
        PipedCase{"DoorTcpPortOutOfRange",
                  PLEBIX_BINARY,
                  {"--line=tcp:127.0.0.1:99999", "1", "1", ".", "/P"},
                  2,
                  "",
                  "plebix: --line cannot be \"tcp:127.0.0.1:99999\": it takes a device or tcp:HOST:PORT (PORT "
                  "1-65535)\n"},
        PipedCase{"AdminHelp", PLEBIX_ADMIN_BINARY, {"--help"}, 0, "Usage: plebix-admin [OPTIONS] SUBCOMMAND\n", ""},
        PipedCase{"AdminVersion", PLEBIX_ADMIN_BINARY, {"--version"}, 0, "plebix-admin (Plebix) 1.0.0\n", ""},
        PipedCase{"AdminUnknownCommand",
                  PLEBIX_ADMIN_BINARY,
                  {"frob"},
                  2,
                  "",
                  "plebix-admin: unknown command 'frob'; plebix-admin --help lists the commands\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// A run with nobody at a terminal to be the sysop (standard input from /dev/null, output
// to a pipe) would wait for keys until killed; every kind of local drop file is refused
// at once instead.
TEST(LocalRunWithoutATerminal, IsRefusedInOneLineOnStandardError) {
    const TempBoard board;
    board.write_file("DOOR32.SYS", "0\r\n-1\r\n38400\r\nBBS\r\n1\r\nJane Caller\r\nJC\r\n10\r\n30\r\n1\r\n1\r\n");
    std::string door_sys;
    for (int line = 1; line <= 20; ++line) {
        door_sys += (line == 1    ? "COM0:"
                     : line == 4  ? "1"
                     : line == 10 ? "Jane Caller"
                     : line == 19 ? "30"
                                  : "") +
                    std::string("\r\n");
    }
    board.write_file("DOOR.SYS", door_sys);
    const std::string refusal =
        "plebix: a local run needs a terminal on standard input and output, and there is none (for a remote "
        "caller the drop file must name a line: a COM port, or DOOR32.SYS comm type 1 or 2)\n";
    for (const char* type : {"10", "32", "1"}) {
        const PipedRun run = run_piped(PLEBIX_BINARY, {"1", type, ".", "/P"}, board.path());
        EXPECT_EQ(run.exit_code, 1) << type << run.err;
        EXPECT_EQ(run.out, "") << type;
        EXPECT_EQ(run.err, refusal) << type;
    }
    EXPECT_FALSE(std::filesystem::exists(board.path() / "USER_IDX.DAT"));
}

// /dev/stdout is the descriptor the tool was given, whatever it is: the bytes reach the
// pipe, and the link in /dev is never replaced by a file.
TEST(AdminOutput, DevStdoutReachesThePipe) {
    const TempBoard board;
    ASSERT_EQ(run_piped(PLEBIX_ADMIN_BINARY, {"init"}, board.path()).exit_code, 0);
    const PipedRun plain = run_piped(PLEBIX_ADMIN_BINARY, {"bulletin", "--format", "text"}, board.path());
    const PipedRun run =
        run_piped(PLEBIX_ADMIN_BINARY, {"bulletin", "--format", "text", "-o", "/dev/stdout"}, board.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, plain.out);
    EXPECT_NE(run.out, "");
    EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
}

// What a new sysop's script does: a board made elsewhere, a topic added and shown.
TEST(AdminScript, MakesABoardInAnotherDirectoryAndAddsATopic) {
    const TempBoard here;
    std::filesystem::create_directory(here.path() / "board");
    // Puts the directory option ahead of the subcommand: {"check"} runs as "-C board check",
    // started from the parent of the board.
    const auto admin = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-C", "board"});
        return run_piped(PLEBIX_ADMIN_BINARY, arguments, here.path());
    };
    EXPECT_EQ(admin({"init", "--screens"}).exit_code, 0);
    const PipedRun added = admin({"add", "--allow-add", "Best editor", "Vim", "Emacs"});
    EXPECT_EQ(added.exit_code, 0) << added.err;
    EXPECT_EQ(added.out, "Added topic 1 (slot 0): Best editor\n");
    const PipedRun shown = admin({"show", "1"});
    // With no votes cast the percentage column reads 0 for each choice.
    EXPECT_EQ(shown.out,
              "Topic 1 (slot 0): Best editor\nCreator: Sysop\nCallers may add choices: yes\nVotes: 0\n"
              " No. Votes    % Choice\n   1     0    0 Vim\n   2     0    0 Emacs\n");
    EXPECT_TRUE(std::filesystem::exists(here.path() / "board/USER.MNU"));
    EXPECT_EQ(admin({"check"}).out, "No problems found.\n");
}

}  // namespace
}  // namespace plebix
