#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.hpp"
#include "store/storage_hooks.hpp"

namespace plebix {

inline constexpr std::string_view kTopicFileName = "VOTES.DAT";
inline constexpr std::string_view kUserFileName = "USER_IDX.DAT";

// One topic in use, as the topic list and the typed topic numbers see it.
struct ActiveIdxEntry {
    std::int16_t slot = 0;
    std::int16_t votes = 0;  // the sum of the choices' counts
    std::string topic_text;
    bool operator==(const ActiveIdxEntry&) const = default;
};

// What became of a change a dialogue asked to store.
enum class ChangeResult {
    stored,          // in the files, synced to the disk
    topic_gone,      // the topic was deleted or replaced since its screen opened; nothing stored
    no_free_slot,    // a new topic: every slot is in use (or there is no VOTES.DAT)
    choice_refused,  // a new choice the topic no longer takes (25 choices, or adding not allowed)
    file_problem,    // a file could not be opened, read or written; see problem
};

struct VoteOutcome {
    ChangeResult result = ChangeResult::file_problem;
    // When stored: the topic and the caller's record as they now stand in the files.
    TopicRecord topic;
    UserRecord caller;
    std::string problem;  // one line naming the file, for file_problem
};

struct NewTopicOutcome {
    ChangeResult result = ChangeResult::file_problem;
    int slot = -1;  // when stored
    std::string problem;
};

struct DeleteOutcome {
    ChangeResult result = ChangeResult::file_problem;
    std::string problem;
};

struct UserLookup {
    UserRecord caller;
    bool created = false;   // the caller had no record and one was appended
    std::string problem;    // non-empty: USER_IDX.DAT could not be read or written
};

// The two data files in one directory, as every node shares them. Every routine opens
// the file it needs with open_shared, does its work under the lock and closes it; none
// holds a file across caller input. VOTES.DAT is never created and never changes length;
// only its first 50 whole records are records. USER_IDX.DAT is created when first needed;
// a trailing part record in either file is never read or written as a record.
//
// The three changes a dialogue makes (a vote, a new topic, a deletion) are each one call
// that re-reads the records under the locks (VOTES.DAT first, then USER_IDX.DAT) and
// applies the change to them as they stand, so nothing another node stored meanwhile is
// lost or undone.
class VoteStore {
public:
    VoteStore(std::filesystem::path directory, StorageHooks& hooks);

    // Reading.
    bool has_free_topic_slot();
    // The record in slot, free or not; nothing when the slot is past the file's records
    // or the file is missing.
    std::optional<TopicRecord> read_topic(int slot);
    // Topics in use on which the caller has no vote.
    int count_unvoted(const UserRecord& caller);
    std::vector<ActiveIdxEntry> build_active_idx();

    // The caller's record, found by name or appended (all votes 0) under one lock, the
    // file created when it does not exist.
    UserLookup read_user_idx(std::string_view first_name, std::string_view last_name);

    // The caller's vote for choice (1-based) on the topic in slot, which the caller saw as
    // as_shown. With new_choice the choice is first added at choice_count + 1, and choice
    // must be that number. A first vote adds to the choice and the total; a changed vote
    // moves one count from the stored old choice; the caller's stored vote is the one that
    // counts, not the one in memory.
    VoteOutcome store_vote(int slot, const TopicRecord& as_shown, const UserRecord& caller, int choice,
                           const ChoiceEntry* new_choice = nullptr);

    // A complete new topic (in_use 1) into the lowest free slot.
    NewTopicOutcome store_new_topic(const TopicRecord& record);

    // Frees the slot of the topic the sysop saw as as_shown and clears every caller's vote
    // for it.
    DeleteOutcome delete_topic(int slot, const TopicRecord& as_shown);

    // The same topic: in use, with the same text and creator as when it was shown.
    static bool same_topic(const TopicRecord& stored, const TopicRecord& as_shown);

private:
    std::filesystem::path directory_;
    StorageHooks& hooks_;
};

// The counts of all 25 choices, defined or not, added in 16-bit arithmetic.
std::int16_t sum_choice_votes(const TopicRecord& record);

// A fresh record for a caller the file does not know: the names, all votes 0.
UserRecord new_user_record(std::string_view first_name, std::string_view last_name);

}  // namespace plebix
