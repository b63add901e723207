// The door as today's BBS packages start it and today's callers reach it: a DOOR32.SYS
// that hands over the caller's telnet socket, a TCP port named by PLEBIX_LINE, the real
// telnet client against PLEBIX_TELNET=1, callers at UTF-8 terminals (and the door asking
// the terminal which it is), and the inactivity limit.

#include "e2e/line_drop.hpp"
#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"
#include "support/loopback_listener.hpp"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plebix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts the door as a real process on a board and plays the caller from the far end: over a
// socket, a pty, the telnet program or a tmux pane. The tests wait for a prompt before they type,
// since keys and screens otherwise have no fixed order, and judge the outcome by the decoded
// screen, the raw bytes, the exit code and the stored files. Files are read back only after the
// door has ended or its prompt shows that the vote is done. Where the door or telnet connects to
// the test, the listener is opened first and the connection is accepted in short slices between
// reads of the session.
constexpr auto kAcceptSlice = 20ms;

const std::string kIac = "\xff";
// Built by count, because a string made from the literal "\0" would be empty.
const std::string kNul(1, '\0');
// What the door asks of a telnet client at start: it echoes, no go-ahead, binary.
const std::string kDoorRequests = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb" + kNul + "\xff\xfd" + kNul;

// Whether the caller sees what the console model holds, glyph for glyph, on every row but
// the console's status line.
bool same_glyphs(const ScreenReader& caller, const ScreenReader& console) {
    // Rows and columns count from 1, and the loop stops short of the last row: a console of 25
    // rows is compared on rows 1 to 24. Only the text of the cells counts, not their colours.
    for (int row = 1; row < console.rows(); ++row) {
        for (int column = 1; column <= console.columns(); ++column) {
            if (caller.cell(column, row).text != console.cell(column, row).text) return false;
        }
    }
    return true;
}

// Waits for the two screens to agree instead of comparing once, because they are not drawn at the
// same instant. A difference that lasts is recorded as a failure, but the test goes on.
void expect_same_glyphs(RemoteRun& run, const char* where) {
    const bool same = run.door().wait_for(
        [&] { return same_glyphs(run.caller_end().screen(), run.console().screen()); }, kScreenTimeout);
    EXPECT_TRUE(same) << where << ": the caller's screen differs from the console model\n" << run.door().describe();
}

using testing::LoopbackListener;

// The next connection to the listener, close-on-exec, reading the session meanwhile; throws
// when none comes in time.
int accept_from(const LoopbackListener& listener, PtySession& session) {
    int accepted = -1;
    const auto connected = [&] {
        pollfd look{listener.fd(), POLLIN, 0};
        // The poll with a zero timeout only looks, so accept_one is called just when a connection
        // is waiting and cannot hold up the reading of the session.
        if (::poll(&look, 1, 0) == 1) accepted = listener.accept_one();
        return accepted >= 0;
    };
    // In short slices: a session's wait does not watch the listener.
    const auto deadline = Clock::now() + kScreenTimeout;
    while (!session.wait_for(connected, kAcceptSlice)) {
        if (Clock::now() >= deadline) throw std::runtime_error("nothing connected; " + session.describe());
    }
    // The descriptor now belongs to the caller of this function.
    return accepted;
}

// --- DOOR32.SYS with the caller's telnet socket --------------------------------------

TEST_F(LunchBoard, AWholeVoteThroughADoor32SocketAsATelnetClientPlaysIt) {
    // The literal is cut after \xff because the A of After is a hex digit and would be taken into
    // the escape. The 0xFF is there as menu data that a telnet line must carry as two bytes.
    board.write_file("USER.MNU",
                     "Before\xff"
                     "After\n\r");
    RemoteCaller caller;
    caller.drop.full_name = "Rob Remote";
    caller.drop_file = DropKind::door32;
    caller.line = LineKind::inherited_socket;
    caller.console = true;
    // The door leaves the cursor below its picture when it ends; the extra row keeps the console
    // from scrolling the picture away before the final check.
    caller.console_rows = 26;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    FarEnd& client = run.caller_end();

    await_prompt(door, kMenuPrompt);
    EXPECT_TRUE(client.raw_output().starts_with(kDoorRequests)) << door.describe();
    EXPECT_NE(client.raw_output().find("Before\xff\xff"
                                       "After"),
              std::string::npos)
        << "0xFF doubled";
    // The client agrees and asks for window size and terminal type, and sends its window
    // size over three writes.
    door.send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd" + kNul + "\xff\xfb" + kNul);
    // WILL window size and WILL terminal type: offers the door has not asked for, which it must
    // answer with DONT, as checked further down.
    door.send("\xff\xfb\x1f\xff\xfb\x18");
    // The subnegotiation is cut in the middle of the size and again between IAC and SE, with a
    // pause at each cut so that the door can read the pieces apart. Put together it says 0 'P' by
    // 0 0x19, which is 80 by 25. None of these bytes may reach the menu prompt as keys.
    door.send("\xff\xfa\x1f" + kNul + "P");
    keep_reading(door, 100ms);
    door.send(kNul + "\x19\xff");
    keep_reading(door, 100ms);
    door.send("\xf0");
    // Return goes out here as CR NUL and at the next prompt as CR LF, the two forms a telnet
    // client may send; the second byte must not count as another key.
    door.send("1\r" + kNul);
    expect_rows(door, {"Lunch", "     -Jane Caller", "", "  1.Soup", "  2.Salad"});
    await_prompt(door, "Your choice :");
    // IAC IAC stands for one data byte 0xFF. It is echoed, doubled again, ahead of the 2, yet the
    // vote still has to be counted for choice 2.
    door.send(kIac + kIac + "2\r\n");
    answer(door, "See results?", "Y");
    // The board already holds one vote for Soup, so this vote for Salad makes it one of two each,
    // 50 per cent.
    expect_rows(door, {"  1    50   1. Soup", "  1    50   2. Salad"});
    EXPECT_NE(client.raw_output().find("\xff\xfe\x1f\xff\xfe\x18"), std::string::npos)
        << "the window size and terminal type are refused";
    EXPECT_NE(client.raw_output().find("\xff\xff"
                                       "2"),
              std::string::npos)
        << "IAC IAC read as 0xFF and echoed";
    answer(door, "Press any key to continue...", " ");
    await_prompt(door, kMenuPrompt);

    const StoredFiles files = board.files();
    EXPECT_EQ(files.total_votes(0), 2);
    EXPECT_EQ(files.choice_votes(0, 2), 1);
    // Asserted, not expected, because the next line reads the second caller record, which exists
    // only if the file has grown to two.
    ASSERT_EQ(files.caller_file_size(), 2 * StoredFiles::kCallerRecordSize);
    EXPECT_EQ(files.first_name(1) + " " + std::to_string(files.vote(1, 0)), "Rob 2");

    drop_line_and_expect_no_carrier(run, {"ClientClosed", LineKind::inherited_socket, false});
}

// --- PLEBIX_LINE=tcp:HOST:PORT, given as an option -------------------------------------

TEST_F(LunchBoard, TheLineIsATcpPortNamedByAnOptionAheadOfTheArguments) {
    // Must be listening before the door starts, since here the door is the side that connects.
    const LoopbackListener listener;
    RemoteCaller caller;
    caller.console = false;
    caller.options = {"--line=tcp:127.0.0.1:" + listener.port(), "--telnet=1"};
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    AcceptedSocket line(accept_from(listener, door));
    // Adds the socket to the ends the session reads, ahead of the first wait for text on it.
    door.add_end(line);

    ASSERT_TRUE(door.wait_for_text(line, kMenuPrompt, kScreenTimeout)) << door.describe();
    EXPECT_TRUE(line.raw_output().starts_with(kDoorRequests)) << door.describe();
    door.send(line, "Q\r" + kNul);
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

TEST_F(LunchBoard, AnUnknownOptionIsAUsageError) {
    PtyOptions options = board.door_options({"--colour=red", "1", "1", ".", "/P"});
    PtySession door(options);
    EXPECT_EQ(door.wait_exit(kExitTimeout), 2);
    // Compares the whole output, so nothing of the door's own screens may come before or after the
    // message.
    EXPECT_EQ(door.raw_output(), "plebix: unknown option --colour\r\n");
}

// --- The real telnet client ----------------------------------------------------------

TEST_F(LunchBoard, TheTelnetClientVotesWithPlebixTelnetOnAndNoHelper) {
    const LoopbackListener listener;
    PtyOptions telnet_options;
    telnet_options.binary = "/usr/bin/telnet";
    telnet_options.arguments = {"127.0.0.1", listener.port()};
    telnet_options.encoding = ScreenEncoding::cp437;
    PtySession telnet(telnet_options);
    const int accepted = accept_from(listener, telnet);

    const std::string directory = board.write_drop_file(4, "DOOR.SYS", door_sys_text({4, "Tel Net", 60, 1}));
    PtyOptions door_options = board.door_options({"4", "1", directory, "/P"});
    door_options.environment.push_back("PLEBIX_TELNET=1");
    // The socket becomes the door's standard input and output. The test closes its own copy right
    // after the start; were it kept open, the connection would outlive the door and telnet would
    // not see it end.
    door_options.standard_io = accepted;
    PtySession door(door_options);
    ::close(accepted);

    vote_for_salad(telnet);
    answer(telnet, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << telnet.describe();
    EXPECT_EQ(telnet.wait_exit(kExitTimeout), 0) << telnet.describe();
    // find_row gives 0 when no row holds the text, as screen rows count from 1.
    EXPECT_NE(telnet.screen().find_row("Connection closed by foreign host."), 0) << telnet.describe();

    const StoredFiles files = board.files();
    EXPECT_EQ(files.choice_votes(0, 2), 1);
    EXPECT_EQ(files.first_name(1) + " " + std::to_string(files.vote(1, 0)), "Tel 2");
}

// --- UTF-8 callers -------------------------------------------------------------------

// tmux as the caller's terminal emulator: a server of the test's own, the door in its one
// pane of 80x25 with the status bar off, the pane's text read with capture-pane.
class TmuxTerminal {
public:
    // The process id in the socket name keeps test programs running at the same time on servers of
    // their own.
    explicit TmuxTerminal(const std::filesystem::path& board)
        : socket_name_("plebix-e2e-" + std::to_string(::getpid())), config_(board / "tmux.conf") {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before tmux can read it.
        std::ofstream(config_) << "set -g status off\n";
    }
    // The server is a process apart from the client and could outlive it. The result is dropped
    // because a server that has already gone is no failure.
    ~TmuxTerminal() { (void)!std::system(("tmux -L " + socket_name_ + " kill-server 2>/dev/null").c_str()); }
    // A copy would kill the server in its destructor while the first object still uses it.
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    // The tmux client, attached, running the command in the pane.
    PtyOptions client(std::string command) const {
        PtyOptions options;
        options.binary = "/usr/bin/tmux";
        // The configuration is read when the new server starts; with the status bar left on, the
        // pane would lose one of its 25 rows.
        options.arguments = {"-L", socket_name_, "-f", config_.string(),  "new-session", "-x",
                             "80", "-y",         "25", std::move(command)};
        options.working_directory = config_.parent_path();
        return options;
    }

    // The pane's rows as tmux holds them, trailing blanks dropped.
    std::vector<std::string> rows() const {
        std::vector<std::string> rows;
        FILE* capture = ::popen(("tmux -L " + socket_name_ + " capture-pane -p -t 0 2>/dev/null").c_str(), "r");
        // No rows is also what a server that is not up yet gives, since its error text is
        // discarded; a caller that polls simply tries again.
        if (capture == nullptr) return rows;
        std::string text;
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
            text.append(buffer, count);
        ::pclose(capture);
        for (std::size_t start = 0; start < text.size();) {
            // Without a final newline find gives npos, and the minimum turns that into the end of
            // the text.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string row = text.substr(start, end - start);
            // For "ab  " the last other character is at 1, so everything from 2 is erased. A row
            // of blanks alone gives npos, which plus 1 wraps to 0, and the row becomes empty.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(std::move(row));
            start = end + 1;
        }
        return rows;
    }

private:
    std::string socket_name_;
    std::filesystem::path config_;
};

TEST_F(LunchBoard, TmuxSetToUtf8ShowsTheCallerEveryScreenAsTheConsoleModelHoldsIt) {
    TmuxTerminal tmux(board.path());
    TerminalPty console(ScreenEncoding::utf8, 80, 25);
    const std::string directory = board.write_drop_file(3, "DOOR.SYS", door_sys_text({3, "Una Code", 60, 1}));
    // The settings travel inside the command because the tmux server starts the pane's program,
    // not this test.
    PtyOptions options = tmux.client("env PLEBIX_CONSOLE=" + console.device_path() + " " + PLEBIX_BINARY +
                                     " --charset=utf-8 3 1 " + directory + " /P");
    // Lets waits on the client read the console's pty too, which at_prompt relies on.
    options.other_ends.push_back(&console);
    PtySession client(options);

    std::vector<std::string> shown;
    // Captures the pane afresh at each try. The size is tested before the row is read, because a
    // capture may come back short or empty; row 1 of the console is shown[0].
    const auto same_as_console = [&] {
        shown = tmux.rows();
        for (int row = 1; row < console.screen().rows(); ++row) {
            const std::string expected = console.screen().row_text(row);
            if (static_cast<std::size_t>(row) > shown.size() || shown[row - 1] != expected) return false;
        }
        return true;
    };
    const auto expect_same = [&](const char* where) {
        std::string rows;
        for (const std::string& row : shown) rows += "  |" + row + "\n";
        EXPECT_TRUE(client.wait_for(same_as_console, kScreenTimeout)) << where << ": tmux shows\n"
                                                                      << rows << "the console:\n"
                                                                      << console.screen().dump();
    };
    // Looks for the prompt on the console's cursor row, not in tmux, so the pane may still lag
    // behind; the wait in expect_same makes up for that.
    const auto at_prompt = [&](std::string_view prompt) {
        return client.wait_until(
            console,
            [prompt](const ScreenReader& screen) { return screen.row_text(screen.cursor_row()).ends_with(prompt); },
            kScreenTimeout);
    };

    ASSERT_TRUE(at_prompt(kMenuPrompt)) << client.describe();
    expect_same("menu");
    client.send("L\r");
    ASSERT_TRUE(at_prompt("Press any key to continue...")) << client.describe();
    expect_same("list");
    client.send(" ");
    ASSERT_TRUE(at_prompt(kMenuPrompt)) << client.describe();
    client.send("1\r");
    ASSERT_TRUE(at_prompt("Your choice :")) << client.describe();
    expect_same("vote");
    client.send("2\r");
    ASSERT_TRUE(at_prompt("See results?")) << client.describe();
    client.send("Y");
    ASSERT_TRUE(at_prompt("Press any key to continue...")) << client.describe();
    expect_same("results");
    client.send(" ");
    ASSERT_TRUE(at_prompt(kMenuPrompt)) << client.describe();
    client.send("Q\r");
    // The client ends once the program in its only pane has ended, so the door is finished before
    // the files are read.
    client.wait_exit(kExitTimeout);
    EXPECT_EQ(board.files().choice_votes(0, 2), 1);
}

TEST(Utf8Typing, IsStoredAsCp437AndExportedAsTheSameText) {
    for (const char* setting : {"--charset=utf-8", "--charset=utf-8-input"}) {
        // A new board for each setting, so that topic 0 is the one just typed.
        VotingBoard fresh;
        RemoteCaller caller;
        caller.drop.full_name = "Una Code";
        caller.encoding = ScreenEncoding::utf8;
        caller.options = {setting};
        RemoteRun run(fresh, caller);
        add_topic_by_menu(run.door(), {"Caf\u00e9 \u00bd \u00fcn\u00ef \u20ac", false, {"Ja\r\r", "Nein\r\r"}});
        run.door().send("Q\r");
        EXPECT_EQ(run.door().wait_exit(kExitTimeout), 0) << run.door().describe();

        // The accented letters and the half become single CP437 bytes, é for one 0x82. The euro
        // sign has no place in CP437 and is stored as a question mark, so the export below shows
        // the question mark too.
        EXPECT_EQ(fresh.files().topic_text(0), "Caf\x82 \xab \x81n\x8b ?") << setting;
        const AdminRun exported = fresh.admin({"export", "--format", "csv"});
        EXPECT_NE(exported.output.find(",Caf\u00e9 \u00bd \u00fcn\u00ef ?,"), std::string::npos) << setting << "\n"
                                                                                                 << exported.output;
    }
}

// --- auto: the door asks the terminal -------------------------------------------------

struct AutoCase {
    // Serves as the end of the test's name and as the label in failure messages.
    const char* name;
    ScreenEncoding terminal;
    // Whether the test replies to the cursor question; if not, the door has to reach its menu
    // without an answer.
    bool answers;
};

void PrintTo(const AutoCase& c, std::ostream* out) { *out << c.name; }

// Adds only the parameter interface, because LunchBoard already brings the test base class, and
// TestWithParam would bring a second one.
class AutoCharset : public LunchBoard, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(AutoCharset, PicksWhatTheTerminalShowsAndLeavesNothingOfTheQuestion) {
    const AutoCase& c = GetParam();
    RemoteCaller caller;
    caller.encoding = c.terminal;
    caller.environment = {"PLEBIX_CHARSET=auto"};
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    FarEnd& terminal = run.caller_end();
    // The question has to be on the terminal before the reply is made up, as the reply is read off
    // the cursor at that moment.
    ASSERT_TRUE(
        door.wait_for([&] { return terminal.raw_output().find("\x1b[6n") != std::string::npos; }, kScreenTimeout))
        << door.describe();
    if (c.answers) {
        // As a terminal answers: where its cursor stands after what it was shown.
        door.send("\x1b[" + std::to_string(terminal.screen().cursor_row()) + ";" +
                  std::to_string(terminal.screen().cursor_column()) + "R");
    }
    await_prompt(door, kMenuPrompt);
    expect_same_glyphs(run, c.name);
    // The letter é is the two bytes C3 A9 in UTF-8, which a CP437 terminal shows as two glyphs,
    // the pair sought in the next check. Neither reading may be left on the screen once the menu
    // stands.
    EXPECT_EQ(terminal.screen().find_row("\u00e9"), 0) << door.describe();
    EXPECT_EQ(terminal.screen().find_row("\u251c\u2310"), 0) << door.describe();
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

INSTANTIATE_TEST_SUITE_P(Terminals, AutoCharset,
                         ::testing::Values(AutoCase{"Utf8Terminal", ScreenEncoding::utf8, true},
                                           AutoCase{"Cp437Terminal", ScreenEncoding::cp437, true},
                                           AutoCase{"SilentTerminal", ScreenEncoding::cp437, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- The inactivity limit ------------------------------------------------------------

TEST_F(LunchBoard, ACallerWhoTypesNothingForTheIdleLimitIsSentOffAndNothingIsStored) {
    // Taken before the door starts, so the comparison at the end also catches a caller record
    // added at login.
    const StoredFiles before = board.files();
    RemoteCaller caller;
    caller.binary = PLEBIX_QUICK_CLOCK_BINARY;
    caller.environment = {"PLEBIX_IDLE_MINUTES=1"};
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    // Being sent off for idleness is an orderly end with code 0, unlike a lost carrier, which ends
    // the run with 1.
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
    EXPECT_EQ(door.screen().find_column(13, "No key for 1 minute - Goodbye!"), 30) << door.describe();
    expect_same_bytes(before, board.files());
}

}  // namespace
}  // namespace plebix
