// Callers who type what no prompt expects: escape sequences and other control bytes in
// texts that other callers will see, and floods of random bytes at the prompts.

#include "e2e/voting_board.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>

namespace plebix {
namespace {

using namespace std::chrono_literals;

constexpr char kEscape = '\x1b';

// Types the bytes at the console. After an Escape the console's key reader waits 50 ms
// for the rest of a key sequence, timed from the read that brought the Escape; so the
// typing waits until the door has read the Escape and then pauses longer than that: the
// door takes the Escape itself as a key, and the bytes after it as text.
void type_raw(PtySession& door, const std::string& bytes) {
    std::size_t from = 0;
    for (std::size_t escape = bytes.find(kEscape); escape != std::string::npos; escape = bytes.find(kEscape, from)) {
        door.send_and_await_read(std::string_view(bytes).substr(from, escape + 1 - from), kScreenTimeout);
        std::this_thread::sleep_for(250ms);
        from = escape + 1;
    }
    door.send(std::string_view(bytes).substr(from));
}

// Reads output until the door has sent nothing for the quiet time, at most kScreenTimeout.
void settle(PtySession& door, std::chrono::milliseconds quiet) {
    const auto never = [](const ScreenReader&) { return false; };
    const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
    for (;;) {
        const std::size_t before = door.raw_output().size();
        door.wait_until(never, quiet);
        if (door.raw_output().size() == before || std::chrono::steady_clock::now() > deadline) return;
    }
}

bool at_menu_prompt(const PtySession& door) {
    const ScreenReader& screen = door.screen();
    return screen.row_text(screen.cursor_row()).ends_with(kMenuPrompt);
}

const std::string kHostileText = "Evil\x1b[2J\x1b[31mtopic\x07!";
const std::string kHostileLine1 = "Red\x1b[31m\x07\x0b\x0c";
const std::string kHostileLine2 = "\x1b[2Jwipe\x1a";

TEST(HostileInput, ControlBytesInTextsAndNameNeitherReachTheFileNorAnotherCallersScreen) {
    VotingBoard board;
    // The BBS hands the caller's name over as the caller gave it.
    PtySession mallory = board.start_caller(1, "Mallory\x1b[2J Mean\x07");
    answer(mallory, kMenuPrompt, "A\r");
    await_prompt(mallory, "Topic:");
    type_raw(mallory, kHostileText + "\r");
    answer(mallory, "Are you sure?", "Y");
    answer(mallory, "Allow other users to add choices?", "Y");
    await_prompt(mallory, "Choice  1:");
    type_raw(mallory, kHostileLine1 + "\r" + kHostileLine2 + "\r");
    answer(mallory, "Choice  2:", "\r");
    answer(mallory, "Add this topic?", "Y");
    answer(mallory, kMenuPrompt, "Q\r");
    EXPECT_EQ(mallory.wait_exit(kExitTimeout), 0) << mallory.describe();

    const StoredFiles files = board.files();
    EXPECT_EQ(files.topic_text(0), "Evil[2J[31mtopic!");
    EXPECT_EQ(files.line1(0, 1), "Red[31m");
    EXPECT_EQ(files.line2(0, 1), "[2Jwipe");
    EXPECT_EQ(files.creator(0), "Mallory[2J Mean");
    EXPECT_EQ(board.admin({"list"}).output, " No. Slot Votes Topic\n   1    0     0 Evil[2J[31mtopic!\n");

    PtySession victor = board.start_caller(2, "Victor Victim");
    answer(victor, kMenuPrompt, "L\r");
    expect_rows(victor, {"   1     0   Evil[2J[31mtopic!"});
    const int row = victor.screen().find_row("Evil[2J");
    EXPECT_EQ(victor.screen().cell(victor.screen().find_column(row, "topic!"), row).foreground, kAnsiGreen);
    answer(victor, "Press any key to continue...", " ");
    answer(victor, kMenuPrompt, "1\r");
    expect_rows(victor, {"Evil[2J[31mtopic!", "     -Mallory[2J Mean", "", "  1.Red[31m", "    [2Jwipe",
                         "  2.< Choose this one to add a new choice. >"});
    answer(victor, "Your choice :", "1\r");
    answer(victor, "See results?", "Y");
    expect_rows(victor, {"  1   100   1. Red[31m", "              [2Jwipe"});
    answer(victor, "Press any key to continue...", " ");
    answer(victor, kMenuPrompt, "Q\r");
    EXPECT_EQ(victor.wait_exit(kExitTimeout), 0) << victor.describe();
    EXPECT_EQ(victor.screen().bells(), 0u) << victor.describe();
    // The text reached the terminal as plain characters, no escape sequence inside it.
    const std::string seen = victor.raw_output();
    EXPECT_NE(seen.find("Evil[2J[31mtopic!"), std::string::npos);
    EXPECT_EQ(seen.find("Evil\x1b"), std::string::npos);
    EXPECT_EQ(seen.find("Red\x1b"), std::string::npos);
    EXPECT_EQ(seen.find("Mallory\x1b"), std::string::npos);
    EXPECT_EQ(seen.find('\x07'), std::string::npos);

    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
}

// Where the flood begins.
enum class FloodStart { menu, topic_text, choice_number };

// Bytes of every value alike, or keys that walk deep into the dialogues: many Enters,
// Ys, small numbers and commands among the random bytes, so that topics, votes, own
// choices and deletions get stored along the way.
enum class FloodKind { uniform, dialogue_keys };

struct FloodCase {
    FloodStart start;
    FloodKind kind;
    unsigned seed;
    const char* name;
    friend void PrintTo(const FloodCase& flood, std::ostream* out) { *out << flood.name; }
};

class RandomFlood : public ::testing::TestWithParam<FloodCase> {};

char dialogue_key(std::mt19937& generator) {
    static constexpr char kKeys[] = "\r\r\r\r\rYYYY123AAAVDR ?";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kKeys - 2);
    return kKeys[pick(generator)];
}

// Q and q never come: at the menu they would end the run.
std::string flood_bytes(const FloodCase& flood, std::size_t count) {
    std::mt19937 generator(flood.seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::bernoulli_distribution key_of_dialogue(0.5);
    std::string bytes;
    while (bytes.size() < count) {
        const bool keyed = flood.kind == FloodKind::dialogue_keys && key_of_dialogue(generator);
        const char c = keyed ? dialogue_key(generator) : static_cast<char>(byte(generator));
        if (c != 'Q' && c != 'q') bytes += c;
    }
    return bytes;
}

TEST_P(RandomFlood, LeavesTheDoorAnsweringAndTheFilesSound) {
    constexpr std::size_t kFloodBytes = 100 * 1024;
    constexpr std::size_t kChunk = 1024;
    VotingBoard board;
    PtySession door = board.start_sysop();
    switch (GetParam().start) {
    case FloodStart::menu: await_prompt(door, kMenuPrompt); break;
    case FloodStart::topic_text:
        answer(door, kMenuPrompt, "A\r");
        await_prompt(door, "Topic:");
        break;
    case FloodStart::choice_number:
        add_topic_by_menu(door, {"Flooded", true, {"One\r\r", "Two\r\r"}});
        answer(door, kMenuPrompt, "1\r");
        await_prompt(door, "Your choice :");
        break;
    }

    const std::string flood = flood_bytes(GetParam(), kFloodBytes);
    const auto never = [](const ScreenReader&) { return false; };
    for (std::size_t at = 0; at < flood.size(); at += kChunk) {
        door.send(std::string_view(flood).substr(at, kChunk));
        door.wait_until(never, 1ms);
    }
    settle(door, 500ms);

    // Enter answers every prompt the flood may have left open, until the menu is back.
    for (int tries = 0; tries < 60 && !at_menu_prompt(door); ++tries) {
        door.send("\r");
        settle(door, 200ms);
    }
    ASSERT_TRUE(at_menu_prompt(door)) << door.describe();
    door.send("Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();

    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "No problems found.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, RandomFlood,
    ::testing::Values(FloodCase{FloodStart::menu, FloodKind::uniform, 1, "AtTheMenu"},
                      FloodCase{FloodStart::topic_text, FloodKind::uniform, 2, "AtTopic"},
                      FloodCase{FloodStart::choice_number, FloodKind::uniform, 3, "AtYourChoice"},
                      FloodCase{FloodStart::menu, FloodKind::dialogue_keys, 4, "DialogueKeysAtTheMenu"},
                      FloodCase{FloodStart::choice_number, FloodKind::dialogue_keys, 5, "DialogueKeysAtYourChoice"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
