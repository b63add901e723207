#pragma once

#include "e2e/pty_session.hpp"
#include "e2e/stored_files.hpp"
#include "e2e/temp_board.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plebix {

// Start-up alone pauses for a second; these leave room for a loaded machine.
inline constexpr std::chrono::milliseconds kScreenTimeout{10'000};
inline constexpr std::chrono::milliseconds kExitTimeout{10'000};

inline constexpr const char* kMenuPrompt = "Menu Command :";

// What AddressSanitizer's shadow memory and allocator add to the resident memory of any
// of our programs (16 to 45 MB); none in a build without it. Every bound on a program's
// memory allows for it, so that a sanitizer build runs the same tests, still far below a
// file read whole.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kSanitizerAllowanceKb = 64 * 1024;
#else
inline constexpr long kSanitizerAllowanceKb = 0;
#endif

// A node stays under this many kB resident at the menu whatever the size of the files it
// reads.
inline constexpr long kMostResidentKb = 8 * 1024 + kSanitizerAllowanceKb;

// The caller a drop file names. COM0 keeps the door in local mode; any other port makes
// the run a remote one.
struct DropFileCaller {
    int node = 1;
    std::string full_name;
    int minutes = 60;
    int port = 0;
};

// Drop files with "\r\n" line ends, as BBS packages write them.
inline std::string drop_file_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

inline std::string door_sys_text(const DropFileCaller& caller) {
    std::vector<std::string> lines(39);
    lines[0] = "COM" + std::to_string(caller.port) + ":";
    lines[1] = "38400";
    lines[3] = std::to_string(caller.node);
    lines[4] = "38400";
    lines[9] = caller.full_name;
    lines[10] = "Testville";
    lines[14] = "10";
    lines[18] = std::to_string(caller.minutes);
    lines[38] = "Y";
    return drop_file_text(lines);
}

// A DOOR32.SYS of comm type 2 (telnet) whose handle is the line's descriptor; -1 when the
// line is standard input and output.
inline std::string door32_text(const DropFileCaller& caller, int handle) {
    return drop_file_text({"2", std::to_string(handle), "38400", "Test BBS", "7", caller.full_name, "handle", "10",
                           std::to_string(caller.minutes), "1", std::to_string(caller.node)});
}

inline std::string dorinfo_text(const DropFileCaller& caller) {
    const std::size_t space = caller.full_name.find(' ');
    const std::string first = caller.full_name.substr(0, space);
    const std::string last = space == std::string::npos ? "" : caller.full_name.substr(space + 1);
    return drop_file_text({"Test BBS", "Sam", "Sysop", "COM" + std::to_string(caller.port), "38400 BAUD,N,8,1", "0",
                           first, last, "Testville", "1", "10", std::to_string(caller.minutes)});
}

struct AdminRun {
    int exit_code = -1;
    std::string output;  // standard output and error as the terminal got them, without "\r"
};

// A board as a sysop sets one up: the default screen files and an empty VOTES.DAT from
// plebix-admin init. Doors and plebix-admin run in it on ptys of their own; the board
// directory goes away with everything in it.
class VotingBoard {
public:
    VotingBoard() {
        const AdminRun init = admin({"init"});
        if (init.exit_code != 0) throw std::runtime_error("plebix-admin init failed:\n" + init.output);
    }

    const std::filesystem::path& path() const { return board_.path(); }

    AdminRun admin(std::vector<std::string> arguments) const {
        PtyOptions options;
        options.binary = PLEBIX_ADMIN_BINARY;
        options.arguments = std::move(arguments);
        options.working_directory = path();
        options.columns = 200;
        PtySession session(options);
        AdminRun run;
        run.exit_code = session.wait_exit(kExitTimeout);
        for (const char c : session.raw_output()) {
            if (c != '\r') run.output += c;
        }
        return run;
    }

    // The sysop at the local console, named "Sysop".
    PtySession start_sysop() const { return PtySession(door_options({"1", "10", ".", "/P"})); }

    // A caller with this full name on this node, at the local console: a DOOR.SYS whose
    // port is COM0: names the caller and keeps the door in local mode.
    PtySession start_caller(int node, std::string_view full_name) const {
        const std::string directory = write_drop_file(node, "DOOR.SYS", door_sys_text({node, std::string(full_name)}));
        return PtySession(door_options({std::to_string(node), "1", directory, "/P"}));
    }

    // Writes a drop file into a directory of the node's own and returns that directory,
    // relative to the board.
    std::string write_drop_file(int node, std::string_view file_name, std::string_view text) const {
        const std::string directory = "node" + std::to_string(node);
        std::filesystem::create_directory(path() / directory);
        board_.write_file(directory + "/" + std::string(file_name), text);
        return directory;
    }

    // Replaces or creates a file of the board with exactly these bytes.
    void write_file(std::string_view name, std::string_view bytes) const { board_.write_file(name, bytes); }

    StoredFiles files() const { return StoredFiles(path()); }

    // The door in the board's directory with these arguments and the minimal environment.
    PtyOptions door_options(std::vector<std::string> arguments) const {
        PtyOptions options;
        options.arguments = std::move(arguments);
        options.working_directory = path();
        return options;
    }

private:
    TempBoard board_;
};

// Reads the door's output for this long, whatever comes.
inline void keep_reading(PtySession& session, std::chrono::milliseconds span) {
    session.wait_for([] { return false; }, span);
}

// Waits for the text anywhere on the screen; throws with the screen when it does not come,
// which fails the test and kills the door with its session.
inline void await_text(PtySession& session, std::string_view text) {
    if (!session.wait_for_text(text, kScreenTimeout)) {
        throw std::runtime_error("waited in vain for \"" + std::string(text) + "\"; " + session.describe());
    }
}

// Waits until the door waits at this prompt: the row of the cursor ends with it.
inline void await_prompt(PtySession& session, std::string_view prompt) {
    const auto at_prompt = [prompt](const ScreenReader& screen) {
        return screen.row_text(screen.cursor_row()).ends_with(prompt);
    };
    if (!session.wait_until(at_prompt, kScreenTimeout)) {
        throw std::runtime_error("waited in vain for the prompt \"" + std::string(prompt) + "\"; " +
                                 session.describe());
    }
}

// Answers the prompt once the door waits at it.
inline void answer(PtySession& session, std::string_view prompt, std::string_view keys) {
    await_prompt(session, prompt);
    session.send(keys);
}

// What a caller types to add a topic: the text, whether others may add choices, and per
// choice its two lines with their Enters ("Vim\r\r" for a one-line choice).
struct TypedTopic {
    std::string text;
    bool allow_add = false;
    std::vector<std::string> choices;
};

// The A dialogue from the menu prompt back to it, answering Y to both questions.
inline void add_topic_by_menu(PtySession& session, const TypedTopic& topic) {
    answer(session, kMenuPrompt, "A\r");
    await_text(session, "Plebix voting addition");
    answer(session, "Topic:", topic.text + "\r");
    answer(session, "Are you sure?", "Y");
    answer(session, "Allow other users to add choices?", topic.allow_add ? "Y" : "N");
    for (std::size_t i = 0; i <= topic.choices.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const std::string prompt =
            "Choice " + std::string(2 - std::min<std::size_t>(2, number.size()), ' ') + number + ":";
        answer(session, prompt, i < topic.choices.size() ? topic.choices[i] : "\r");
    }
    answer(session, "Add this topic?", "Y");
    await_prompt(session, kMenuPrompt);
}

// Waits until these rows stand on the screen one below the other, exactly, the first of
// them found by its text; throws with the screen when they do not.
inline void expect_rows(PtySession& session, const std::vector<std::string>& rows) {
    const auto rows_shown = [&rows](const ScreenReader& screen) {
        const int first = screen.find_row(rows.front());
        if (first == 0 || first + static_cast<int>(rows.size()) - 1 > screen.rows()) return false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (screen.row_text(first + static_cast<int>(i)) != rows[i]) return false;
        }
        return true;
    };
    if (!session.wait_until(rows_shown, kScreenTimeout)) {
        std::string wanted;
        for (const std::string& row : rows) wanted += "  [" + row + "]\n";
        throw std::runtime_error("waited in vain for the rows\n" + wanted + session.describe());
    }
}

}  // namespace plebix
