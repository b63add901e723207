#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/change_journal.hpp"
#include "store/change_result.hpp"
#include "store/file_calls.hpp"
#include "store/file_status.hpp"
#include "store/record_block.hpp"
#include "store/records.hpp"
#include "store/settings_file.hpp"
#include "store/shared_file.hpp"
#include "store/storage_hooks.hpp"
#include "store/topic_settings.hpp"
#include "util/clock.hpp"

namespace plebix {

class UndoableWrites;

inline constexpr std::string_view kTopicFileName = "VOTES.DAT";
inline constexpr std::string_view kUserFileName = "USER_IDX.DAT";

// One topic in use, as the topic list and the typed topic numbers see it.
struct ActiveIdxEntry {
    std::int16_t slot = 0;
    std::int16_t votes = 0;  // the sum of the choices' counts
    std::string topic_text;
    TopicSettings settings{};             // from VOTES.EXT; nothing set without it
    TopicPhase phase = TopicPhase::open;  // at the time the index was built
    bool operator==(const ActiveIdxEntry&) const = default;
};

// A topic as read for a screen: the record, its settings and where it stands.
struct ShownTopic {
    int slot = 0;
    TopicRecord record;
    TopicSettings settings;
    TopicPhase phase = TopicPhase::open;
};

struct VoteOutcome {
    ChangeResult result = ChangeResult::file_problem;
    // When stored: the topic and the caller's record as they now stand in the files.
    TopicRecord topic;
    UserRecord caller;
    TopicSettings settings;  // of the topic, as held
    TopicPhase phase = TopicPhase::open;
    std::vector<ActiveIdxEntry> index;  // the topics as they stood in the same hold
    FileStatus status;                  // what failed, for file_problem and undo_failed
};

struct NewTopicOutcome {
    ChangeResult result = ChangeResult::file_problem;
    int slot = -1;  // when stored
    FileStatus status;
};

struct DeleteOutcome {
    ChangeResult result = ChangeResult::file_problem;
    FileStatus status;
};

struct SettingsOutcome {
    ChangeResult result = ChangeResult::file_problem;
    FileStatus status;
    TopicSettings settings;  // stored: the topic's settings as they now stand
};

struct UserLookup {
    UserRecord caller;
    bool created = false;  // the caller had no record and one was appended
    FileStatus status;     // non-empty: USER_IDX.DAT could not be read or written
};

// The two data files in one directory, as every node shares them. Every routine opens
// the file it needs with open_shared, does its work under the lock and closes it; none
// holds a file across caller input. VOTES.DAT is never created and never changes length;
// only its first 50 whole records are records, and it is written only while its length is
// a whole number of records. USER_IDX.DAT is created when first needed; a trailing part
// record in either file is never read or written as a record.
//
// The three changes a dialogue makes (a vote, a new topic, a deletion) are each one call
// that re-reads the records under the locks (VOTES.DAT first, then USER_IDX.DAT) and
// applies the change to them as they stand, so nothing another node stored meanwhile is
// lost or undone. A change goes through the change journal (ChangeJournal): it is on the
// disk before the caller is told it is stored, and a crash at any instant leaves it whole
// or absent. When a write fails, what the earlier ones wrote is put back, so the caller is
// never told of a change that only half happened (file_problem), except when putting it
// back fails too (undo_failed).
//
// The class is defined over these files of store/, one a job:
//   topic_file.cpp             VOTES.DAT and VOTES.EXT read (read_topic, read_shown_topic,
//                              count_unvoted, ...), the topic held for a change
//                              (hold_shown_topic, which settles the journal first),
//                              store_new_topic, a change applied through the journal
//   active_index.cpp           build_active_idx, topics_in_use
//   user_index.cpp             find_or_add_caller
//   vote_change.cpp            store_vote
//   topic_deletion.cpp         store_topic_deletion
//   topic_settings_change.cpp  store_topic_settings, store_board_settings
// and they stand on these: change_result (what became of a change), records (the byte
// layouts and codecs), settings_file (VOTES.EXT), shared_file (open_shared, its lock,
// positioned reads and writes, sync: fdatasync), lock_wait (the wait for another node's
// lock), undoable_writes and change_journal (a change's writes, made whole through the
// journal VOTES.JNL and taken back when one fails), record_scan and caller_search
// (USER_IDX.DAT walked and searched a bounded chunk at a time). A vote, say: the voting
// dialogue calls store_vote, which holds the shown topic (hold_shown_topic), finds the
// caller's record (find_caller), and applies both records as one change: their journal
// record synced, then the two writes.
class VoteStore {
public:
    VoteStore(std::filesystem::path directory, StorageHooks& hooks, FileCalls& calls = system_file_calls(),
              const Clock& clock = system_clock());

    // Whose votes the store takes and whose view the index is: the sysop's until set.
    void set_caller_rights(CallerRights rights) { rights_ = rights; }
    const CallerRights& caller_rights() const { return rights_; }
    std::int64_t now() const { return clock_->now_seconds(); }

    // Reading. A VOTES.DAT that is missing, or cannot be opened or read, reads as a file
    // without records, as the door has always treated a missing one.
    bool has_free_topic_slot();
    // How many of VOTES.DAT's slots are free now.
    int free_topic_slots();
    // The record in slot, free or not; nothing when the slot is past the file's records
    // or the file is missing.
    std::optional<TopicRecord> read_topic(int slot);
    // The record in slot with its settings, when it is a topic in use.
    std::optional<ShownTopic> read_shown_topic(int slot);
    // Topics open now that the caller may vote on and has no vote on.
    int count_unvoted(const UserRecord& caller);
    // The topics in use that have opened, in slot order (not-yet-open ones are nobody's
    // to see or number), with their settings from the same hold.
    std::vector<ActiveIdxEntry> build_active_idx();
    // Every topic in use, not-yet-open ones too: the sysop's numbering of plebix-admin.
    std::vector<ActiveIdxEntry> topics_in_use();
    // VOTES.EXT's board settings; the defaults without a sound file.
    BoardSettings board_settings();
    // The callers USER_IDX.DAT has records for, voted or not.
    std::int64_t count_callers();

    // The caller's record, found by name or appended (all votes 0) under one lock, the
    // file created when it does not exist. A new record goes right after the last whole
    // record, over a part record a broken write may have left there. The file is read a
    // bounded chunk at a time, whatever its length; the record's place is kept for
    // store_vote.
    UserLookup find_or_add_caller(std::string_view first_name, std::string_view last_name);

    // The caller's vote for choice (1-based) on the topic in slot, which the caller saw as
    // as_shown. With new_choice the choice is first added after the topic's defined
    // choices as they stand when stored (another node may have added one since the screen
    // opened), and the vote goes to it; choice is then not looked at. A first vote adds to
    // the choice and the total; a changed vote moves one count from the stored old choice;
    // the caller's stored vote is the one that counts, not the one in memory, and a stored
    // vote outside the defined choices counts as none. Only the changed fields are
    // rewritten, the caller's record before the topic. choice_refused: choice is not a
    // defined choice, or the topic no longer takes a new one (or not from this caller).
    // topic_closed and level_too_low: the topic's settings, read under the same lock, do
    // not let the caller vote now. The caller's record is read
    // at its kept place when the names there are still the caller's, else searched for.
    VoteOutcome store_vote(int slot, const TopicRecord& as_shown, const UserRecord& caller, int choice,
                           const ChoiceEntry* new_choice = nullptr);

    // A complete new topic (in_use 1) into the lowest free slot. It is written free and
    // synced before it is set in use, so a disk that fills or fails never shows callers
    // part of a topic.
    // Its settings go into VOTES.EXT in the same change (the file made when there is
    // none and some are set); whatever the slot's record there held is cleared.
    NewTopicOutcome store_new_topic(const TopicRecord& record, const TopicSettings& settings = {});

    // Frees the slot of the topic the sysop saw as as_shown (in_use 0, the rest of the
    // record left) and clears every caller's vote for it, the votes first. A USER_IDX.DAT
    // that cannot be written leaves the topic and its votes in place and gives file_problem.
    // The slot's settings in VOTES.EXT are cleared in the same change.
    DeleteOutcome store_topic_deletion(int slot, const TopicRecord& as_shown);

    // Finishes a change another holder left unfinished when it died (see ChangeJournal),
    // as a door does at start before it reads. Ok also when there is nothing to finish, no
    // VOTES.DAT, or a VOTES.DAT this user may only read.
    FileStatus finish_unfinished_change();

    // Gives the topic shown the settings change makes of those it has under the lock
    // (the guard is made here), VOTES.EXT made when missing and some are set;
    // file_problem when it is damaged.
    SettingsOutcome store_topic_settings(int slot, const TopicRecord& as_shown,
                                         const std::function<TopicSettings(TopicSettings)>& change);
    SettingsOutcome store_board_settings(const BoardSettings& board);

    // The same topic: in use, with the same text and creator as when it was shown.
    static bool same_topic(const TopicRecord& stored, const TopicRecord& as_shown);

private:
    // VOTES.DAT held for a change to the topic in slot, with that topic's image read
    // under the lock; no file when the topic is not the one shown (refusal topic_gone)
    // or the file could not be had or read (refusal file_problem, with status).
    struct HeldTopic {
        std::optional<SharedFile> file;
        std::optional<ChangeJournal> journal;
        TopicImage image{};
        SettingsFile settings;
        ChangeResult refusal = ChangeResult::topic_gone;
        FileStatus status;
    };
    HeldTopic hold_shown_topic(int slot, const TopicRecord& as_shown);

    OpenedShared open(std::string_view name, Access access);
    // The journal beside the held VOTES.DAT, settled so that the files read whole; nothing,
    // with status, when it cannot be opened or settled.
    std::optional<ChangeJournal> settled_journal(SharedFile& topics, FileStatus& status);
    // Every data file a change holds: VOTES.DAT, VOTES.EXT when it is open, USER_IDX.DAT
    // when given. The journal must know them all, or it would open one a second time.
    static std::vector<SharedFile*> held_files(SharedFile& topics, SettingsFile& settings, SharedFile* users = nullptr);
    // The settings write makes, applied as one change.
    template <typename Write>
    SettingsOutcome apply_settings(ChangeJournal& journal, SharedFile& topics, SettingsFile& settings, Write write);
    // The writes applied as one change through the journal, on the files held.
    ChangeResult apply(const UndoableWrites& writes, ChangeJournal& journal, std::span<SharedFile* const> held,
                       FileStatus& status);
    // VOTES.DAT opened to be written; a file that is not a whole number of records is
    // refused with a status naming it.
    OpenedShared open_topics_for_change();
    // VOTES.DAT's records read under one short hold; nothing when it cannot be opened, no
    // records when it cannot be read.
    std::optional<RecordBlock> read_topic_block();
    // The same with VOTES.EXT read in the same hold.
    struct HeldBlock {
        RecordBlock block;
        SettingsFile settings;
    };
    std::optional<HeldBlock> read_topics_and_settings();
    SettingsFile read_settings(Access access, bool create = false);
    // The index of a block of VOTES.DAT's records and the settings read with it.
    std::vector<ActiveIdxEntry> index_of(const RecordBlock& block, const SettingsFile& settings,
                                         bool with_unopened = false) const;

    std::filesystem::path directory_;
    StorageHooks& hooks_;
    FileCalls& calls_;
    const Clock* clock_;
    CallerRights rights_{};
    // Where find_or_add_caller found or put the caller's record: a vote reads the record there
    // with one read when it is still the caller's, and searches the file only when not.
    std::int64_t kept_caller_ = -1;
};

// The counts of the defined choices (defined_choices()), added in 16-bit arithmetic. The
// choices past them hold 0 in a sound file; in a damaged one their bytes are no counts.
std::int16_t sum_choice_votes(const TopicRecord& record);

// ok when the open VOTES.DAT may be written: its length is a whole number of topic
// records. Otherwise the refusal of every change to it.
FileStatus topic_file_write_refusal(const SharedFile& topics);

// A fresh record for a caller the file does not know: the names as stored (up to a NUL,
// at most 35 characters), all votes 0.
UserRecord new_user_record(std::string_view first_name, std::string_view last_name);

}  // namespace plebix
