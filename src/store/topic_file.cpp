#include "store/vote_store.hpp"

#include <array>
#include <cerrno>

#include "store/file_status.hpp"
#include "store/record_block.hpp"
#include "store/undoable_writes.hpp"

namespace plebix {
namespace {

bool in_use(std::span<const std::uint8_t> image) { return image_int16(image, topic_offset::kInUse) != 0; }

constexpr auto kInUse16 = int16_bytes(1);

}  // namespace

VoteStore::VoteStore(std::filesystem::path directory, StorageHooks& hooks, FileCalls& calls, const Clock& clock)
    : directory_(std::move(directory)), hooks_(hooks), calls_(calls), clock_(&clock) {}

SettingsFile VoteStore::read_settings(Access access, bool create) {
    return read_settings_file(directory_, access, hooks_, calls_, create);
}

std::optional<VoteStore::HeldBlock> VoteStore::read_topics_and_settings() {
    OpenedShared opened = open(kTopicFileName, Access::read_only);
    if (!opened.file) return std::nullopt;
    RecordBlock block = RecordBlock::read(*opened.file, kTopicRecordSize, kMaxTopics);
    return HeldBlock{std::move(block), read_settings(Access::read_only)};
}

OpenedShared VoteStore::open(std::string_view name, Access access) {
    return open_shared(directory_, name, access, hooks_, calls_);
}

std::optional<RecordBlock> VoteStore::read_topic_block() {
    OpenedShared opened = open(kTopicFileName, Access::read_only);
    if (!opened.file) return std::nullopt;
    return RecordBlock::read(*opened.file, kTopicRecordSize, kMaxTopics);
}

int VoteStore::free_topic_slots() {
    const std::optional<RecordBlock> topics = read_topic_block();
    if (!topics) return 0;
    int free = 0;
    for (int slot = 0; slot < topics->count(); ++slot) {
        if (!in_use(topics->record(slot))) ++free;
    }
    return free;
}

bool VoteStore::has_free_topic_slot() { return free_topic_slots() > 0; }

namespace {

// The image of the record in slot of an open VOTES.DAT; nothing when the slot is past its
// records or cannot be read.
std::optional<TopicImage> topic_image_at(const SharedFile& topics, int slot) {
    if (slot < 0 || slot >= whole_records(topics.size(), kTopicRecordSize, kMaxTopics)) return std::nullopt;
    TopicImage image;
    if (!topics.read_at(topic_position(slot), image).ok()) return std::nullopt;
    return image;
}

}  // namespace

std::optional<TopicRecord> VoteStore::read_topic(int slot) {
    OpenedShared opened = open(kTopicFileName, Access::read_only);
    if (!opened.file) return std::nullopt;
    const std::optional<TopicImage> image = topic_image_at(*opened.file, slot);
    if (!image) return std::nullopt;
    return decode_topic(*image);
}

std::optional<ShownTopic> VoteStore::read_shown_topic(int slot) {
    OpenedShared opened = open(kTopicFileName, Access::read_only);
    if (!opened.file) return std::nullopt;
    const std::optional<TopicImage> image = topic_image_at(*opened.file, slot);
    if (!image || !in_use(*image)) return std::nullopt;
    ShownTopic shown{slot, decode_topic(*image), {}, TopicPhase::open};
    // Read while VOTES.DAT is still held, so that the settings are the topic's own.
    shown.settings = read_settings(Access::read_only).for_topic(slot, shown.record);
    shown.phase = topic_phase(shown.settings, now());
    return shown;
}

int VoteStore::count_unvoted(const UserRecord& caller) {
    const std::optional<HeldBlock> topics = read_topics_and_settings();
    if (!topics) return 0;
    int count = 0;
    for (const ActiveIdxEntry& entry : index_of(topics->block, topics->settings)) {
        if (entry.phase == TopicPhase::open && may_vote(entry.settings, rights_) && caller.vote[entry.slot] == 0) {
            ++count;
        }
    }
    return count;
}

BoardSettings VoteStore::board_settings() {
    OpenedShared topics = open(kTopicFileName, Access::read_only);
    if (!topics.file) return {};
    return read_settings(Access::read_only).board;
}

std::int64_t VoteStore::count_callers() {
    OpenedShared users = open(kUserFileName, Access::read_only);
    if (!users.file) return 0;
    return static_cast<std::int64_t>(users.file->size() / kUserRecordSize);
}

FileStatus topic_file_write_refusal(const SharedFile& topics) {
    // Only a file of whole topic records is a VOTES.DAT to write into: anything else in
    // its place (a symlink to another file, say) is read as before but never changed.
    const std::uint64_t size = topics.size();
    if (size % kTopicRecordSize == 0) return {};
    return FileStatus(kTopicFileName, "written",
                      "its " + std::to_string(size) + " bytes are not a whole number of " +
                          std::to_string(kTopicRecordSize) + "-byte topic records");
}

std::optional<ChangeJournal> VoteStore::settled_journal(SharedFile& topics, FileStatus& status) {
    std::optional<ChangeJournal> journal = ChangeJournal::open(topics, calls_, status);
    if (!journal) return journal;
    JournalFiles files(directory_, hooks_, calls_);
    files.hold(topics);
    status = journal->settle(files);
    if (!status.ok()) return std::nullopt;
    return journal;
}

std::vector<SharedFile*> VoteStore::held_files(SharedFile& topics, SettingsFile& settings, SharedFile* users) {
    std::vector<SharedFile*> held{&topics};
    if (settings.file) held.push_back(&*settings.file);
    if (users != nullptr) held.push_back(users);
    return held;
}

ChangeResult VoteStore::apply(const UndoableWrites& writes, ChangeJournal& journal, std::span<SharedFile* const> held,
                              FileStatus& status) {
    JournalFiles files(directory_, hooks_, calls_);
    for (SharedFile* file : held) files.hold(*file);
    return writes.apply(journal, files, status);
}

FileStatus VoteStore::finish_unfinished_change() {
    OpenedShared opened = open(kTopicFileName, Access::read_write);
    if (!opened.file) {
        // Whoever may only read the files cannot mend them either.
        const int error = opened.status.error();
        return error == EACCES || error == EPERM || error == EROFS ? FileStatus() : opened.status;
    }
    FileStatus status;
    std::optional<ChangeJournal> journal = ChangeJournal::open(*opened.file, calls_, status, false);
    if (!journal) return status;
    JournalFiles files(directory_, hooks_, calls_);
    files.hold(*opened.file);
    return journal->settle(files);
}

OpenedShared VoteStore::open_topics_for_change() {
    OpenedShared opened = open(kTopicFileName, Access::read_write);
    if (!opened.file) return opened;
    FileStatus refusal = topic_file_write_refusal(*opened.file);
    if (refusal.ok()) return opened;
    OpenedShared refused;
    refused.status = std::move(refusal);
    return refused;
}

NewTopicOutcome VoteStore::store_new_topic(const TopicRecord& record, const TopicSettings& settings) {
    NewTopicOutcome outcome;
    OpenedShared opened = open_topics_for_change();
    if (opened.missing()) {
        outcome.result = ChangeResult::no_free_slot;
        return outcome;
    }
    if (!opened.file) {
        outcome.status = opened.status;
        return outcome;
    }
    SharedFile& file = *opened.file;
    std::optional<ChangeJournal> journal = settled_journal(file, outcome.status);
    if (!journal) return outcome;
    const RecordBlock topics = RecordBlock::read(file, kTopicRecordSize, kMaxTopics);
    if (!topics.status().ok()) {
        outcome.status = topics.status();
        return outcome;
    }
    int slot = 0;
    while (slot < topics.count() && in_use(topics.record(slot))) ++slot;
    if (slot == topics.count()) {
        outcome.result = ChangeResult::no_free_slot;
        return outcome;
    }
    // A fresh image: nothing of the topic that last held the slot stays behind its texts.
    // It goes in free and reaches the disk before it is set in use, so that a disk that
    // fills part-way (a sparse file gets its blocks only now) leaves a free slot, never a
    // torn topic in view of every caller. A free record's bytes mean nothing, so a first
    // step that cannot be taken back leaves nothing a caller sees.
    TopicRecord stored = record;
    stored.in_use = 0;
    const TopicImage image = encode_topic(stored);
    SharedFile* const fresh_held[] = {&file};
    UndoableWrites fresh;
    fresh.write(file, topic_position(slot), image, topics.record(slot));
    if (apply(fresh, *journal, fresh_held, outcome.status) != ChangeResult::stored) return outcome;
    // The settings go in with the topic's setting in use, in one change, so no caller sees
    // it without them. A damaged file is no one's to write, and a topic with nothing set
    // needs nothing of it.
    SettingsFile extension = read_settings(Access::read_write, !settings.is_default());
    if (!extension.unreadable.ok()) {
        outcome.status = extension.unreadable;
        return outcome;
    }
    UndoableWrites set_in_use;
    if (extension.state == SettingsFile::State::sound || !settings.is_default()) {
        TopicSettings guarded = settings;
        guarded.guard = settings.is_default() ? 0 : settings_guard(record);
        outcome.status = write_slot_settings(set_in_use, extension, slot, guarded);
        if (!outcome.status.ok()) return outcome;
    }
    const auto was_free = std::span<const std::uint8_t>(image).subspan(topic_offset::kInUse, kInt16Size);
    set_in_use.write(file, topic_position(slot) + topic_offset::kInUse, kInUse16, was_free);
    outcome.result = apply(set_in_use, *journal, held_files(file, extension), outcome.status);
    if (outcome.result != ChangeResult::stored) return outcome;
    outcome.result = ChangeResult::stored;
    outcome.slot = slot;
    return outcome;
}

VoteStore::HeldTopic VoteStore::hold_shown_topic(int slot, const TopicRecord& as_shown) {
    HeldTopic held;
    if (slot < 0 || slot >= kMaxTopics) return held;
    OpenedShared opened = open_topics_for_change();
    if (opened.missing()) return held;
    if (!opened.file) {
        held.refusal = ChangeResult::file_problem;
        held.status = std::move(opened.status);
        return held;
    }
    held.journal = settled_journal(*opened.file, held.status);
    if (!held.journal) {
        held.refusal = ChangeResult::file_problem;
        return held;
    }
    if (slot >= whole_records(opened.file->size(), kTopicRecordSize, kMaxTopics)) return held;
    held.status = opened.file->read_at(topic_position(slot), held.image);
    if (!held.status.ok()) {
        held.refusal = ChangeResult::file_problem;
        return held;
    }
    if (!same_topic(decode_topic(held.image), as_shown)) return held;
    held.settings = read_settings(Access::read_write);
    if (!held.settings.unreadable.ok()) {
        held.refusal = ChangeResult::file_problem;
        held.status = held.settings.unreadable;
        return held;
    }
    held.file = std::move(opened.file);
    return held;
}

bool VoteStore::same_topic(const TopicRecord& stored, const TopicRecord& as_shown) {
    return stored.in_use != 0 && stored.topic_text == as_shown.topic_text && stored.creator == as_shown.creator;
}

std::int16_t sum_choice_votes(const TopicRecord& record) {
    std::uint16_t sum = 0;  // unsigned, so that a sum past the int16 range wraps as 16 bits do
    for (int k = 0; k < record.defined_choices(); ++k) sum += static_cast<std::uint16_t>(record.choices[k].votes);
    return static_cast<std::int16_t>(sum);
}

}  // namespace plebix
