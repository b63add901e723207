// Keys as callers and sysops type them today, on the real door: the sysop's time keys at
// the prompts of a dialogue, the key sequences of real terminals typed among text from the
// caller's line and from the console, and every screen drawn on a terminal emulator that
// does not home on ESC [ 2 J.

#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"
#include "e2e/status_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plebix {
namespace {

using namespace std::chrono_literals;

// The sysop's time keys as xterm sends them.
constexpr std::string_view kAltF5 = "\x1b[15;3~";
constexpr std::string_view kAltF6 = "\x1b[17;3~";
constexpr std::string_view kLone = "\x1b";

// Far longer than the escape waits of both decoders, on any machine.
constexpr auto kPastEscapeWait = 700ms;

// The key sequences of real terminals that are no characters (Left and Delete erase, so
// they are not here), and the text typed around them.
const std::vector<std::string> kCallerSequences = {
    "\x1b[A",   "\x1b[B",   "\x1b[C",     "\x1b[H",   "\x1b[F",                // xterm cursor keys
    "\x1bOA",   "\x1bOB",   "\x1bOC",     "\x1bOH",   "\x1bOF",                // application mode
    "\x1b[1~",  "\x1b[2~",  "\x1b[4~",    "\x1b[5~",  "\x1b[6~",               // VT220 editing keys
    "\x1bOP",   "\x1bOQ",   "\x1bOR",     "\x1bOS",                            // F1-F4, xterm and VT100
    "\x1b[15~", "\x1b[17~", "\x1b[18~",   "\x1b[19~", "\x1b[20~", "\x1b[21~",  // F5-F10
    "\x1b[23~", "\x1b[24~",                                                    // F11, F12
    "\x1b[11~", "\x1b[12~", "\x1b[13~",   "\x1b[14~",                          // PuTTY's F1-F4
    "\x1b[K",   "\x1b[V",   "\x1b[U",     "\x1b[@",                            // SyncTERM's editing keys
    "\x1bx",    "\x1bR",    "\x1b\x1b[A",                                      // Alt as an ESC prefix
};

// The design's extended keys as the sysop's xterm sends them: F1-F12, the cursor keys but
// Left, Home, End, PgUp, PgDn, Insert, and Alt with keys that are no sysop command.
const std::vector<std::string> kConsoleSequences = {
    "\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~",  "\x1b[18~",  "\x1b[19~",
    "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~", "\x1b[A",   "\x1b[B",    "\x1b[C",    "\x1b[H",
    "\x1b[F",   "\x1b[5~",  "\x1b[6~",  "\x1b[2~",  "\x1bq",    "\x1b[1;3P", "\x1b[1;5A",
};

// The letters a..z and A..Z in turn, each followed by one of the sequences.
struct Interleaved {
    std::string typed;
    std::string letters;
};

Interleaved interleave(const std::vector<std::string>& sequences, char first) {
    Interleaved result;
    char letter = first;
    for (const std::string& sequence : sequences) {
        result.typed += letter + sequence;
        result.letters += letter;
        letter = letter == 'z' ? 'A' : static_cast<char>(letter + 1);
    }
    return result;
}

std::string all_of(const std::vector<std::string>& sequences) {
    std::string bytes;
    for (const std::string& sequence : sequences) bytes += sequence;
    return bytes;
}

// Bob Caller on the lunch board, with the sysop at the console.
class Keys : public LunchBoard {
protected:
    Keys() { caller.drop.full_name = "Bob Caller"; }

    RemoteCaller caller;
};

// --- The sysop's time keys --------------------------------------------------------

TEST_F(Keys, TimeKeysAtTheMenuTheChoiceAndTheTopicLineChangeOnlyTheTime) {
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    int clock = await_clock(run, 0, 3600);
    const auto time_key = [&](std::string_view key, int step) {
        door.send(run.console(), key);
        clock = await_clock(run, clock + step - 30, clock + step);
    };

    door.send("1");
    await_prompt(door, "Menu Command : 1");
    time_key(kAltF6, 300);
    time_key(kAltF5, -300);
    door.send("\r");

    answer(door, "Your choice :", "2");
    await_prompt(door, "Your choice : 2");
    time_key(kAltF6, 300);
    door.send("\r");
    answer(door, "See results?", "N");

    answer(door, kMenuPrompt, "A\r");
    answer(door, "Topic:", "Tea");
    await_prompt(door, "Topic: Tea");
    time_key(kAltF5, -300);
    time_key(kAltF6, 300);
    door.send(" time\r");
    ASSERT_TRUE(door.wait_for_text(run.console(), "Topic: Tea time", kScreenTimeout)) << door.describe();
    answer(door, "Are you sure?", "N");
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();

    const StoredFiles files = board.files();
    EXPECT_EQ(files.vote(1, 0), 2);  // Bob's record follows Jane's
    EXPECT_EQ(files.choice_votes(0, 2), 1);
    EXPECT_EQ(files.total_votes(0), 2);
    EXPECT_EQ(files.in_use(1), 0) << "the topic was not to be added";
}

// --- Key sequences among text -----------------------------------------------------

// Types a whole topic from one end: sequences among the text at the topic line, the two
// questions, a choice and the closing question, and at last the menu line, where Q quits
// only if nothing else stands in the line.
void add_topic_through(PtySession& door, FarEnd& end, const std::vector<std::string>& sequences) {
    const Interleaved topic = interleave(sequences, 'a');
    const Interleaved choice = interleave(sequences, 'A');
    const std::string noise = all_of(sequences);
    const auto type = [&](std::string_view prompt, std::string_view keys) {
        await_prompt(door, prompt);
        door.send(end, keys);
    };

    type(kMenuPrompt, "A\r");
    type("Topic:", topic.typed);
    await_text(door, "Topic: " + topic.letters);
    // A lone Escape, and a letter half a second after an Escape, are Escape and that letter.
    // The pause counts from the moment the door has read the Escape, however late the
    // machine lets it.
    door.send_and_await_read(end, kLone, kScreenTimeout);
    keep_reading(door, kPastEscapeWait);
    door.send_and_await_read(end, kLone, kScreenTimeout);
    keep_reading(door, kPastEscapeWait);
    door.send(end, "!");
    // Nothing but the text was echoed: it stands whole on the caller's row.
    await_text(door, "Topic: " + topic.letters + "!");
    door.send(end, "\r");
    type("Are you sure?", noise + "y");
    type("Allow other users to add choices?", noise + "n");
    type("Choice  1:", choice.typed + "\r" + noise + "\r");
    type("Choice  2:", "\r");
    type("Add this topic?", noise + "Y");
    type(kMenuPrompt, "q" + noise + "\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

TEST_F(Keys, SequencesFromTheCallersTerminalAreNeitherEchoedNorStored) {
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    add_topic_through(door, run.caller_end(), kCallerSequences);

    const Interleaved topic = interleave(kCallerSequences, 'a');
    const Interleaved choice = interleave(kCallerSequences, 'A');
    const StoredFiles files = board.files();
    ASSERT_EQ(files.in_use(1), 1) << door.describe();
    EXPECT_EQ(files.topic_text(1), topic.letters + "!");
    EXPECT_EQ(files.line1(1, 1), choice.letters);
    EXPECT_EQ(files.line2(1, 1), "");
    EXPECT_EQ(files.choice_count(1), 1);
}

TEST_F(Keys, ExtendedKeysFromTheConsoleAreNeitherEchoedNorStored) {
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    add_topic_through(door, run.console(), kConsoleSequences);

    const StoredFiles files = board.files();
    ASSERT_EQ(files.in_use(1), 1) << door.describe();
    EXPECT_EQ(files.topic_text(1), interleave(kConsoleSequences, 'a').letters + "!");
    EXPECT_EQ(files.line1(1, 1), interleave(kConsoleSequences, 'A').letters);
    EXPECT_EQ(files.creator(1), "Bob Caller");
}

TEST_F(Keys, LeftAndDeleteEraseTheLastCharacter) {
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "A\r");
    answer(door, "Topic:", "Teax\x1b[Dpot\x1b[3~\x1b[3~\x1bODa");
    await_prompt(door, "Topic: Teaa");
    door.send("\r");
    answer(door, "Are you sure?", "N");
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

// --- Every screen from the top ----------------------------------------------------

// Waits until the caller's screen shows the text on the row; throws with the screen when
// not.
void await_row(RemoteRun& run, int row, std::string_view text) {
    const auto shown = [&](const ScreenReader& screen) { return screen.row_text(row).find(text) != std::string::npos; };
    if (!run.door().wait_until(run.caller_end(), shown, kScreenTimeout)) {
        throw std::runtime_error("\"" + std::string(text) + "\" is not on row " + std::to_string(row) +
                                 " of the caller's screen:\n" + run.caller_end().screen().dump());
    }
}

TEST_F(Keys, EveryScreenStartsOnTheTopRowOfATerminalThatDoesNotHomeOnErase) {
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    const std::string menu_top = "╔═══";

    await_row(run, 1, menu_top);
    answer(door, kMenuPrompt, "L\r");
    await_row(run, 1, "Topics open for voting");
    await_row(run, 4, "Lunch");
    answer(door, "Press any key to continue...", " ");

    await_row(run, 1, menu_top);
    answer(door, kMenuPrompt, "R1\r");
    await_row(run, 1, "Lunch  -Jane Caller");
    await_row(run, 2, "Votes   %  No. Choice");
    answer(door, "Press any key to continue...", " ");

    await_row(run, 1, menu_top);
    answer(door, kMenuPrompt, "1\r");
    await_row(run, 1, "Plebix voting");
    answer(door, "Your choice :", "1\r");
    answer(door, "See results?", "N");

    await_row(run, 1, menu_top);
    answer(door, kMenuPrompt, "A\r");
    await_row(run, 1, "Plebix voting addition");
    answer(door, "Topic:", "\r");
    answer(door, "Are you sure?", "N");

    await_row(run, 1, menu_top);
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

}  // namespace
}  // namespace plebix
