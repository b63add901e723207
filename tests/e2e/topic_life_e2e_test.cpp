// The life of a topic as a remote caller meets it on a pty, the sysop setting it with
// plebix-admin beside the running door: a closed topic's row and refusal, a topic not
// yet open absent from the list and from status mode, sealed results before and after
// the caller's vote, a level too low, a close between the voting screen and Enter, and
// the full results screen.

#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plebix {
namespace {

// Rob, a caller of security level 10 (as his DOOR.SYS says) on a line; the board's
// local time is UTC.
RemoteCaller rob() {
    RemoteCaller caller;
    caller.drop.full_name = "Rob Remote";
    caller.console = false;
    caller.environment.push_back("TZ=UTC");
    return caller;
}

class TopicLife : public LunchBoard {
protected:
    void sysop(const std::vector<std::string>& arguments) {
        const AdminRun run = board.admin(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.output;
    }
    void expect_lunch_unchanged() {
        EXPECT_EQ(board.files().topic_bytes(), topic_before_) << "VOTES.DAT changed";
        EXPECT_EQ(board.files().vote(1, 0), 0) << "Rob's vote was stored";
    }
    std::string topic_before_ = board.files().topic_bytes();
};

TEST_F(TopicLife, AClosedTopicIsListedAsClosedAndTakesNoVote) {
    sysop({"close", "1"});
    RemoteRun run(board, rob());
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "L\r");
    await_text(door, "   1     1   Lunch");
    await_text(door, "             closed ");
    EXPECT_TRUE(door.wait_for_text(", final results", kScreenTimeout)) << door.describe();
    answer(door, "Press any key to continue...", " ");
    answer(door, kMenuPrompt, "1\r");
    await_text(door, "; it takes no more votes.");
    answer(door, "See results?", "Y");
    await_text(door, "Final results: the topic closed ");
    answer(door, "Press any key to continue...", " ");
    quit(door);
    expect_lunch_unchanged();
}

TEST_F(TopicLife, ATopicNotYetOpenIsNotListedNumberedOrCountedInStatusMode) {
    sysop({"add", "--opens=+1d", "Later", "Yes", "No"});
    // Jane voted on Lunch: with Later not yet open, nothing waits for her.
    const std::string directory = board.write_drop_file(4, "DOOR.SYS", door_sys_text({4, "Jane Caller", 60, 1}));
    PtySession status(board.door_options({"4", "1", directory, "/S"}));
    await_text(status, "You have voted on all the available questions.");
    status.send(" ");
    EXPECT_EQ(status.wait_exit(kExitTimeout), 0) << status.describe();

    RemoteRun run(board, rob());
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "L\r");
    await_text(door, "   1     1   Lunch");
    EXPECT_EQ(door.screen().find_row("Later"), 0) << door.describe();
    answer(door, "Press any key to continue...", " ");
    answer(door, kMenuPrompt, "2\r");
    await_text(door, "Invalid number.");
    door.send(" ");
    quit(door);
}

TEST_F(TopicLife, SealedResultsOpenWithTheCallersOwnVote) {
    sysop({"topic", "1", "--results=after-vote"});
    RemoteRun run(board, rob());
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "L\r");
    await_text(door, "   1     -   Lunch");
    answer(door, "Press any key to continue...", " ");
    answer(door, kMenuPrompt, "R1\r");
    await_text(door, "The results are sealed until you have voted on this topic.");
    EXPECT_EQ(door.screen().find_row("50"), 0) << door.describe();
    answer(door, "Press any key to continue...", " ");
    vote_for_salad(door);
    quit(door);
}

TEST_F(TopicLife, ACallerBelowTheVotingLevelIsToldWhy) {
    sysop({"topic", "1", "--vote-level=20"});
    RemoteRun run(board, rob());
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "1\r");
    await_text(door, "Voting on this topic needs security level 20; yours is 10.");
    answer(door, "See results?", "N");
    quit(door);
    expect_lunch_unchanged();
}

TEST_F(TopicLife, ATopicClosedBetweenTheVotingScreenAndEnterStoresNothing) {
    RemoteRun run(board, rob());
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "1\r");
    await_prompt(door, "Your choice :");
    sysop({"close", "1"});
    door.send("2\r");
    await_text(door, "This topic has closed meanwhile; nothing was stored.");
    answer(door, "See results?", "N");
    quit(door);
    expect_lunch_unchanged();
}

TEST_F(TopicLife, FullResultsShowBarsTheCallersMarkAndTheTurnout) {
    sysop({"board", "--results=full"});
    RemoteRun run(board, rob());
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "1\r");
    answer(door, "Your choice :", "2\r");
    answer(door, "See results?", "Y");
    // Soup and Salad at one vote each: ten of the twenty cells filled.
    await_text(door,
               "  1. Soup                           \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
               "\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591    1  50%");
    await_text(door,
               "  2. Salad                          \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
               "\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591    1  50% \u00ab yours");
    await_text(door, "2 of 2 callers have voted (100%)");
    answer(door, "Press any key to continue...", " ");
    quit(door);
}

}  // namespace
}  // namespace plebix
