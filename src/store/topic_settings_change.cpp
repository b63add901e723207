/*
 * Stores changed topic or board settings, each as one journaled change made while VOTES.DAT is
 * held. Both paths first get the topic file and a settled journal, then check that the settings
 * file may be written, and only then hand a writer to apply_settings. Default settings alone never
 * ask for a missing settings file to be created.
 */
#include <cerrno>

#include "store/undoable_writes.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

SettingsOutcome ending(ChangeResult result, FileStatus status = {}) { return {result, std::move(status), {}}; }

}  // namespace

// When write fails, apply is never reached. The outcome's settings stay at their defaults here;
// store_topic_settings fills them in afterwards.
template <typename Write>
SettingsOutcome VoteStore::apply_settings(ChangeJournal& journal, SharedFile& topics, SettingsFile& settings,
                                          Write write) {
    UndoableWrites writes;
    FileStatus status = write(writes);
    if (!status.ok()) return ending(ChangeResult::file_problem, std::move(status));
    const ChangeResult result = apply(writes, journal, held_files(topics, settings), status);
    return ending(result, std::move(status));
}

SettingsOutcome VoteStore::store_topic_settings(int slot, const TopicRecord& as_shown,
                                                const std::function<TopicSettings(TopicSettings)>& change) {
    HeldTopic held = hold_shown_topic(slot, as_shown);
    if (!held.file) return ending(held.refusal, std::move(held.status));
    const TopicRecord topic = decode_topic(held.image);
    // change starts from the settings read under the lock, not from a screen's copy, so an edit
    // another node has stored is not lost.
    TopicSettings settings = change(held.settings.for_topic(slot, topic));
    // A record with nothing set is all zeros, as an empty one, guard included.
    const bool none = settings.is_default();
    settings.guard = none ? 0 : settings_guard(topic);
    if (none) settings = TopicSettings{};
    // With no file and nothing set there is nothing to write. Otherwise held.settings must be
    // replaced before the refusal check and the write, which both use it.
    if (held.settings.state == SettingsFile::State::missing) {
        if (none) return {ChangeResult::stored, {}, settings};
        held.settings = read_settings(Access::read_write, true);
    }
    if (FileStatus refusal = settings_write_refusal(held.settings); !refusal.ok()) {
        return ending(ChangeResult::file_problem, std::move(refusal));
    }
    SettingsOutcome outcome = apply_settings(*held.journal, *held.file, held.settings, [&](UndoableWrites& writes) {
        return write_slot_settings(writes, held.settings, slot, settings);
    });
    // Set whatever the result, so it tells what the file holds only when result is stored.
    outcome.settings = settings;
    return outcome;
}

SettingsOutcome VoteStore::store_board_settings(const BoardSettings& board) {
    OpenedShared topics = open_topics_for_change();
    if (!topics.file) {
        return ending(ChangeResult::file_problem,
                      topics.missing() ? FileStatus(kTopicFileName, "opened", ENOENT) : std::move(topics.status));
    }
    FileStatus status;
    std::optional<ChangeJournal> journal = settled_journal(*topics.file, status);
    if (!journal) return ending(ChangeResult::file_problem, std::move(status));
    // Read after the journal is settled, so that half of an unfinished change is not taken for the
    // current settings.
    SettingsFile settings = read_settings(Access::read_write, board != BoardSettings{});
    if (settings.state == SettingsFile::State::missing) return ending(ChangeResult::stored);
    if (FileStatus refusal = settings_write_refusal(settings); !refusal.ok()) {
        return ending(ChangeResult::file_problem, std::move(refusal));
    }
    return apply_settings(*journal, *topics.file, settings,
                          [&](UndoableWrites& writes) { return write_board_settings(writes, settings, board); });
}

}  // namespace plebix
