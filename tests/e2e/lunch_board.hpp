#pragma once

#include "e2e/stored_files.hpp"
#include "e2e/voting_board.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {

// The board the remote callers find: the topic "Lunch" (Soup, Salad; callers may add
// choices) in slot 0 of 50, with Jane Caller's vote for Soup. Its text fields hold left-over
// bytes after their NUL, as records written by other programs do, so that a door that
// rewrote a record it had no change for shows in a byte comparison.
class LunchBoard : public ::testing::Test {
protected:
    LunchBoard() {
        namespace layout = stored_layout;
        RecordBytes topic(layout::kTopicRecordSize);
        topic.int16(layout::kInUse, 1)
            .text(layout::kTopicText, layout::kTopicTextField, "Lunch", "eon menu of last week")
            .int16(layout::kChoiceCount, 2)
            .int16(layout::kTotalVotes, 1)
            .int16(layout::kAllowAdd, 1)
            .text(layout::kCreator, layout::kCreatorField, "Jane Caller", "xyz")
            .text(layout::choice_entry(1) + layout::kLine1, layout::kLineField, "Soup", "er")
            .int16(layout::choice_entry(1) + layout::kChoiceVotes, 1)
            .text(layout::choice_entry(2) + layout::kLine1, layout::kLineField, "Salad", " bar");
        RecordBytes jane(layout::kCallerRecordSize);
        jane.text(layout::kFirstName, layout::kNameField, "Jane", "t")
            .text(layout::kLastName, layout::kNameField, "Caller")
            .int16(layout::vote_of(0), 1);
        const std::string free_slots((layout::kTopicSlots - 1) * layout::kTopicRecordSize, '\0');
        board.write_file("VOTES.DAT", topic.bytes() + free_slots);
        board.write_file("USER_IDX.DAT", jane.bytes());
    }

    // From the menu: a vote for Salad beside Jane's for Soup, its results, and back to the
    // menu.
    static void vote_for_salad(PtySession& door) {
        answer(door, kMenuPrompt, "1\r");
        expect_rows(door, {"Lunch", "     -Jane Caller", "", "  1.Soup", "  2.Salad"});
        answer(door, "Your choice :", "2\r");
        answer(door, "See results?", "Y");
        expect_rows(door, {"  1    50   1. Soup", "  1    50   2. Salad"});
        answer(door, "Press any key to continue...", " ");
    }

    static void quit(PtySession& door) {
        answer(door, kMenuPrompt, "Q\r");
        EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
    }

    static void expect_same_bytes(const StoredFiles& before, const StoredFiles& after) {
        EXPECT_EQ(after.topic_bytes(), before.topic_bytes()) << "VOTES.DAT changed";
        EXPECT_EQ(after.caller_bytes(), before.caller_bytes()) << "USER_IDX.DAT changed";
    }

    VotingBoard board;
};

}  // namespace plebix
