// The voting dialogues as a new sysop tries them at the local console of a board that
// plebix-admin init has just made: add, vote, change, results, an own choice, the walk,
// the deletion, and the files judged by plebix-admin afterwards; and a vote that cannot
// be stored because a data file cannot be opened.

#include "e2e/voting_board.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace plebix {
namespace {

constexpr int kAnsiRed = 1;

const std::string kCsvHeader =
    "number,slot,text,creator,allow_add,total_votes,choice,line1,line2,votes,percent,"
    "opens,closes,closed,closed_by,results,vote_level,add_level,open\n";

void press_key_to_menu(PtySession& door) {
    answer(door, "Press any key to continue...", " ");
    await_prompt(door, kMenuPrompt);
}

// The column where text starts on its row; throws when it is not on the screen.
int column_of(const PtySession& door, const std::string& text) {
    const int row = door.screen().find_row(text);
    if (row == 0) throw std::runtime_error("no \"" + text + "\" on the screen; " + door.describe());
    return door.screen().find_column(row, text);
}

int foreground_of(const PtySession& door, const std::string& text) {
    const int row = door.screen().find_row(text);
    return door.screen().cell(column_of(door, text), row).foreground;
}

const std::vector<std::string> kBestEditorScreen = {
    "Plebix voting", "",          "Best editor", "     -Sysop", "",
    "  1.Vim",       "  2.Emacs", "    the OS",  "  3.Nano",    "  4.< Choose this one to add a new choice. >",
};

TEST(DialoguesAtTheConsole, ANewBoardFromFirstTopicToDeletion) {
    VotingBoard board;
    PtySession door = board.start_sysop();

    add_topic_by_menu(door, {"Best editor", true, {"Vim\r\r", "Emacs\rthe OS\r", "Nano\r\r"}});

    answer(door, kMenuPrompt, "L\r");
    expect_rows(door, {"   1     0   Best editor"});
    press_key_to_menu(door);

    // A first vote, and its results.
    answer(door, kMenuPrompt, "1\r");
    expect_rows(door, kBestEditorScreen);
    answer(door, "Your choice :", "2\r");
    answer(door, "See results?", "Y");
    await_text(door, "Best editor  -Sysop");
    expect_rows(door, {"  0     0   1. Vim", "  1   100   2. Emacs", "              the OS", "  0     0   3. Nano"});
    press_key_to_menu(door);

    // The vote changed: the present choice stands in red.
    answer(door, kMenuPrompt, "1\r");
    expect_rows(door, kBestEditorScreen);
    EXPECT_EQ(foreground_of(door, "Emacs"), kAnsiRed) << door.describe();
    EXPECT_EQ(foreground_of(door, "Vim"), kAnsiGreen) << door.describe();
    answer(door, "Change your vote?", "Y");
    answer(door, "Your choice :", "3\r");
    answer(door, "See results?", "Y");
    expect_rows(door, {"  0     0   1. Vim", "  0     0   2. Emacs", "              the OS", "  1   100   3. Nano"});
    press_key_to_menu(door);

    // A choice of the caller's own, one line, taking the vote along.
    answer(door, kMenuPrompt, "1\r");
    answer(door, "Change your vote?", "Y");
    answer(door, "Your choice :", "4\r");
    answer(door, "Choice  4:", "Vi\r\r");
    answer(door, "See results?", "Y");
    expect_rows(door, {"  0     0   1. Vim", "  0     0   2. Emacs", "              the OS", "  0     0   3. Nano",
                       "  1   100   4. Vi"});
    press_key_to_menu(door);

    // The sysop's tool reads the files while the door waits at its menu.
    const AdminRun voted = board.admin({"export", "--format", "csv"});
    EXPECT_EQ(voted.exit_code, 0) << voted.output;
    EXPECT_EQ(voted.output, kCsvHeader +
                                "1,0,Best editor,Sysop ,1,1,1,Vim,,0,0,0,0,0,,always,0,0,1\n"
                                "1,0,Best editor,Sysop ,1,1,2,Emacs,the OS,0,0,0,0,0,,always,0,0,1\n"
                                "1,0,Best editor,Sysop ,1,1,3,Nano,,0,0,0,0,0,,always,0,0,1\n"
                                "1,0,Best editor,Sysop ,1,1,4,Vi,,1,100,0,0,0,,always,0,0,1\n");

    // The walk offers only the topic not voted on yet.
    add_topic_by_menu(door, {"Tabs or spaces", false, {"Tabs\r\r", "Spaces\r\r"}});
    answer(door, kMenuPrompt, "V\r");
    expect_rows(door, {"Plebix voting", "", "Tabs or spaces", "     -Sysop", "", "  1.Tabs", "  2.Spaces"});
    EXPECT_EQ(door.screen().find_row("Best editor"), 0) << door.describe();
    EXPECT_EQ(door.screen().find_row("Choose this one"), 0) << door.describe();
    answer(door, "Your choice :", "1\r");
    answer(door, "See results?", "N");
    await_text(door, "            No more questions left.  Press any key to continue...");
    press_key_to_menu(door);

    answer(door, kMenuPrompt, "D\r");
    answer(door, "Delete which topic (1-2,?=List) :", "1\r");
    await_prompt(door, kMenuPrompt);
    answer(door, kMenuPrompt, "L\r");
    expect_rows(door, {"   1     1   Tabs or spaces"});
    EXPECT_EQ(door.screen().find_row("Best editor"), 0) << door.describe();
    press_key_to_menu(door);

    door.send("Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();

    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "No problems found.\n");
    const AdminRun list = board.admin({"list"});
    EXPECT_EQ(list.output, " No. Slot Votes Topic\n   1    1     1 Tabs or spaces\n");
    const AdminRun left = board.admin({"export", "--format", "csv"});
    EXPECT_EQ(left.output, kCsvHeader +
                               "1,1,Tabs or spaces,Sysop ,0,1,1,Tabs,,1,100,0,0,0,,always,0,0,1\n"
                               "1,1,Tabs or spaces,Sysop ,0,1,2,Spaces,,0,0,0,0,0,,always,0,0,1\n");

    // The deletion cleared the caller's vote for the freed slot and kept the other.
    const StoredFiles files = board.files();
    ASSERT_EQ(files.caller_file_size(), StoredFiles::kCallerRecordSize);
    EXPECT_EQ(files.first_name(0), "Sysop");
    EXPECT_EQ(files.vote(0, 0), 0);
    EXPECT_EQ(files.vote(0, 1), 1);
}

// A data file that turns into something no one can open while a voting screen stands open.
class UnopenableFileAtTheVote : public ::testing::TestWithParam<const char*> {};

TEST_P(UnopenableFileAtTheVote, IsToldInOneLineNamingTheFileAndNothingIsStored) {
    const std::string name = GetParam();
    VotingBoard board;
    PtySession door = board.start_sysop();
    add_topic_by_menu(door, {"Lunch", false, {"Soup\r\r", "Salad\r\r"}});
    answer(door, kMenuPrompt, "1\r");
    await_prompt(door, "Your choice :");
    std::filesystem::rename(board.path() / name, board.path() / "kept");
    std::filesystem::create_directory(board.path() / name);

    door.send("1\r");
    await_text(door, name + " could not be opened: Is a directory; nothing was stored.");
    answer(door, "See results?", "Y");
    expect_rows(door, {"  0     0   1. Soup", "  0     0   2. Salad"});
    press_key_to_menu(door);
    door.send("Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();

    std::filesystem::remove(board.path() / name);
    std::filesystem::rename(board.path() / "kept", board.path() / name);
    const StoredFiles files = board.files();
    EXPECT_EQ(files.total_votes(0), 0);
    EXPECT_EQ(files.choice_votes(0, 1), 0);
    EXPECT_EQ(files.vote(0, 0), 0);
    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(DataFiles, UnopenableFileAtTheVote, ::testing::Values("VOTES.DAT", "USER_IDX.DAT"),
                         [](const auto& test) {
                             const std::string file = test.param;
                             return file.substr(0, file.find('.'));
                         });

}  // namespace
}  // namespace plebix
