#include "admin/data_snapshot.hpp"

#include <algorithm>

#include "store/change_journal.hpp"
#include "store/file_status.hpp"
#include "store/record_block.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// A change a node left unfinished is finished first, and the journal then emptied: what
// the tool writes next goes into the files directly, and no record written before it may
// be written again over it.
FileStatus settle_and_clear_journal(const std::filesystem::path& directory, HeldDataFiles& held, StorageHooks& hooks,
                                    FileCalls& calls) {
    FileStatus status;
    std::optional<ChangeJournal> journal = ChangeJournal::open(*held.topics, calls, status, false);
    if (!journal) return status;
    JournalFiles files(directory, hooks, calls);
    files.hold(*held.topics);
    status = journal->settle(files);
    if (status.ok()) status = journal->clear(files);
    return status;
}

}  // namespace

HeldDataFiles hold_data_files(const std::filesystem::path& directory, Access access, StorageHooks& hooks,
                              bool with_users, FileCalls& calls) {
    // A reader settles the journal in a hold of its own, if it may write at all.
    if (access == Access::read_only) VoteStore(directory, hooks, calls).finish_unfinished_change();
    HeldDataFiles held;
    OpenedShared topics = open_shared(directory, kTopicFileName, access, hooks, calls);
    if (!topics.status.ok()) return {std::nullopt, std::nullopt, {}, topics.status};
    held.topics = std::move(topics.file);
    // Before anything else is held: the journal opens what its records name, and a file
    // held here would be opened a second time.
    if (access != Access::read_only && held.topics) {
        if (const FileStatus status = settle_and_clear_journal(directory, held, hooks, calls); !status.ok()) {
            return {std::nullopt, std::nullopt, {}, status};
        }
    }
    if (held.topics) held.settings = read_settings_file(directory, access, hooks, calls);
    if (!with_users) return held;
    OpenedShared users = open_shared(directory, kUserFileName, access, hooks, calls);
    if (!users.status.ok()) return {std::nullopt, std::nullopt, {}, users.status};
    held.users = std::move(users.file);
    return held;
}

const TopicRecord* DataSnapshot::topic_in_slot(int slot) const {
    // Slots past the records read count as absent, so a short topic file needs no special care
    // from callers. The pointer refers into topics and is valid only while that vector is
    // unchanged.
    if (slot < 0 || static_cast<std::size_t>(slot) >= topics.size()) return nullptr;
    const TopicRecord& topic = topics[static_cast<std::size_t>(slot)];
    return topic.in_use != 0 ? &topic : nullptr;
}

TopicSettings DataSnapshot::settings_of(int slot) const {
    const TopicRecord* topic = topic_in_slot(slot);
    if (topic == nullptr || settings_state != SettingsFile::State::sound) return {};
    const TopicSettings& stored = slot_settings[static_cast<std::size_t>(slot)];
    return stored.guard == settings_guard(*topic) ? stored : TopicSettings{};
}

std::vector<int> DataSnapshot::topic_slots() const {
    std::vector<int> slots;
    for (int slot = 0; slot < static_cast<int>(topics.size()); ++slot) {
        if (topic_in_slot(slot)) slots.push_back(slot);
    }
    return slots;
}

SnapshotRead read_snapshot(const HeldDataFiles& files) {
    DataSnapshot snapshot;
    if (files.topics) {
        snapshot.topic_file = {true, files.topics->size()};
        const RecordBlock block = RecordBlock::read(*files.topics, kTopicRecordSize, kMaxTopics);
        if (!block.status().ok()) return {std::nullopt, block.status()};
        for (int slot = 0; slot < block.count(); ++slot) {
            snapshot.topics.push_back(decode_topic(fixed<kTopicRecordSize>(block.record(slot))));
        }
    }
    snapshot.settings_state = files.settings.state;
    snapshot.settings_damage = files.settings.damage;
    snapshot.board = files.settings.board;
    snapshot.slot_settings = files.settings.slots;
    if (files.users) snapshot.user_file = {true, files.users->size()};
    return {std::move(snapshot), {}};
}

// The number is the position among the slots in use. With slots 0, 2 and 5, slot 5 becomes "topic
// 3 (slot 5)", while the free slot 1 is just "slot 1".
std::string topic_label(const DataSnapshot& snapshot, int slot) {
    const std::vector<int> slots = snapshot.topic_slots();
    const auto found = std::find(slots.begin(), slots.end(), slot);
    const std::string place = "slot " + std::to_string(slot);
    if (found == slots.end()) return place;
    return "topic " + std::to_string(found - slots.begin() + 1) + " (" + place + ")";
}

}  // namespace plebix
