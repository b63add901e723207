#pragma once

namespace plebix {

// What became of a change a dialogue asked to store.
enum class ChangeResult {
    stored,          // in the files, synced to the disk
    topic_gone,      // the topic was deleted or replaced since its screen opened; nothing stored
    topic_closed,    // a vote or choice for a topic that is no longer open; nothing stored
    level_too_low,   // a vote the caller's security level does not allow; nothing stored
    no_free_slot,    // a new topic: every slot is in use (or there is no VOTES.DAT)
    choice_refused,  // a new choice the topic no longer takes (25 choices, or adding not allowed)
    file_problem,    // a file could not be opened, read or written; see status. Both files
                     // are as they were: what a failed step had written was taken back.
    undo_failed,     // a write failed, and so did taking back what the change had written:
                     // the files may hold part of it, which plebix-admin check names; see status
};

}  // namespace plebix
