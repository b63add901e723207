/*
 * Builds records, whole file images and a journal for the store tests from short descriptions. The
 * byte builders go through the same encoders as the store, so their output follows the record
 * layout by itself; put_int16() is there for setting a number directly in the finished bytes.
 */
#include "store/store_fixture.hpp"

#include "store/settings_file.hpp"

namespace plebix::testing {

TopicRecord topic(std::string text, std::vector<std::pair<std::string, int>> choices, std::string creator,
                  bool allow_add) {
    TopicRecord record;
    record.in_use = 1;
    record.topic_text = std::move(text);
    record.creator = std::move(creator);
    record.allow_add = allow_add ? 1 : 0;
    record.choice_count = static_cast<std::int16_t>(choices.size());
    // Summed as int and narrowed once at the end. Choices with 3 and 2 votes give choice_count 2
    // and total_votes 5; the second lines stay empty.
    int total = 0;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        record.choices[k].line1 = choices[k].first;
        record.choices[k].votes = static_cast<std::int16_t>(choices[k].second);
        total += choices[k].second;
    }
    record.total_votes = static_cast<std::int16_t>(total);
    return record;
}

TopicRecord free_topic() { return TopicRecord{}; }

UserRecord user(std::string first, std::string last, std::vector<std::pair<int, int>> votes_by_slot) {
    UserRecord record;
    record.first_name = std::move(first);
    record.last_name = std::move(last);
    // The slot is used directly as the index, so it must lie within record.vote. Slots not named
    // keep their default, and a slot named twice takes the later choice.
    for (const auto& [slot, choice] : votes_by_slot) record.vote[slot] = static_cast<std::int16_t>(choice);
    return record;
}

std::string topic_bytes(const std::vector<TopicRecord>& records) {
    std::string bytes;
    for (const TopicRecord& record : records) {
        const TopicImage image = encode_topic(record);
        bytes.append(image.begin(), image.end());
    }
    return bytes;
}

std::string user_bytes(const std::vector<UserRecord>& records) {
    std::string bytes;
    for (const UserRecord& record : records) {
        const UserImage image = encode_user(record);
        bytes.append(image.begin(), image.end());
    }
    return bytes;
}

std::string free_topic_file(int count) { return std::string(static_cast<std::size_t>(count) * kTopicRecordSize, '\0'); }

std::string settings_file_bytes(const std::vector<SlotSettingsFor>& slots, const BoardSettings& board) {
    std::string bytes = empty_settings_file(board);
    for (const SlotSettingsFor& slot : slots) {
        TopicSettings guarded = slot.settings;
        // The guard is worked out from the slot's topic and replaces whatever the given settings
        // held.
        guarded.guard = settings_guard(slot.topic);
        const SlotSettingsImage image = encode_slot_settings(guarded);
        bytes.replace(slot_settings_position(slot.slot), kSlotSettingsSize, std::string(image.begin(), image.end()));
    }
    return bytes;
}

void put_int16(std::string& bytes, std::size_t offset, int value) {
    // The conversion wraps negatives: -2 becomes 0xFFFE and is stored as FE FF. It overwrites, so
    // both bytes must already exist.
    const auto bits = static_cast<std::uint16_t>(value);
    bytes[offset] = static_cast<char>(bits & 0xFF);
    bytes[offset + 1] = static_cast<char>(bits >> 8);
}

// The topic file must already be there, as read_write does not create it. A failed ASSERT leaves
// only this function, and the caller goes on.
void make_journal(const std::filesystem::path& directory) {
    CountingHooks hooks;
    OpenedShared topics = open_shared(directory, kTopicFileName, Access::read_write, hooks);
    ASSERT_TRUE(topics.file) << topics.status.message();
    FileStatus status;
    ASSERT_TRUE(ChangeJournal::open(*topics.file, system_file_calls(), status)) << status.message();
}

}  // namespace plebix::testing
