/*
 * Converts topic and user records between their fixed byte images and structs, and builds the keys
 * by which callers are compared. Decoding copies texts out of the image, so a record outlives the
 * bytes it came from. Encoding patches fields into an image the caller supplies, or into a zeroed
 * one. Name keys go through the same cut as stored texts, so a name typed in full matches its
 * shortened stored form.
 */
#include "store/records.hpp"

#include <algorithm>

namespace plebix {
namespace {

// What a field of field_size bytes keeps of a text: the bytes before its first NUL, and
// no more than leaves room for the NUL that ends it.
std::string_view stored_text(std::string_view text, std::size_t field_size) {
    // Without a NUL, find gives npos, the largest size, and min falls back to the field's limit: a
    // 70-character text for a 66-byte field keeps 65. field_size must be at least 1, or the
    // subtraction wraps.
    return text.substr(0, std::min(text.find('\0'), field_size - 1));
}

std::string read_text(std::span<const std::uint8_t> image, std::size_t offset, std::size_t field_size) {
    return std::string(image_text(image, offset, field_size));
}

// Only the text and its NUL are written; the rest of the field keeps what the image held.
void write_text(std::string_view text, std::span<std::uint8_t> image, std::size_t offset, std::size_t field_size) {
    const std::string_view kept = stored_text(text, field_size);
    const auto field = image.subspan(offset, field_size);
    std::copy(kept.begin(), kept.end(), field.begin());
    // kept is at most field_size - 1 long, so this index is inside the field even for a text that
    // was cut.
    field[kept.size()] = 0;
}

// image is the entry's own 132 bytes, so the offsets count from the start of the choice and not of
// the topic record.
ChoiceEntry decode_choice(std::span<const std::uint8_t> image) {
    ChoiceEntry choice;
    choice.line1 = read_text(image, choice_offset::kLine1, kChoiceLineField);
    choice.line2 = read_text(image, choice_offset::kLine2, kChoiceLineField);
    choice.votes = image_int16(image, choice_offset::kVotes);
    return choice;
}

void encode_choice(const ChoiceEntry& choice, std::span<std::uint8_t> image) {
    write_text(choice.line1, image, choice_offset::kLine1, kChoiceLineField);
    write_text(choice.line2, image, choice_offset::kLine2, kChoiceLineField);
    patch_int16(image, choice_offset::kVotes, choice.votes);
}

}  // namespace

// The last byte of the field is never taken as text, so a field without a NUL still
// yields a text that fits back into it.
std::string_view image_text(std::span<const std::uint8_t> image, std::size_t offset, std::size_t field_size) {
    // With no NUL in these bytes, find returns the end and the text is all field_size - 1 of them.
    // The view points into image and is good only as long as those bytes stay in place and
    // unchanged.
    const auto field = image.subspan(offset, field_size - 1);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(field.data()), static_cast<std::size_t>(end - field.begin())};
}

// A stored count of 40 gives 25 and one of -3 gives 0, so the result can bound a loop over
// choices. choice_count itself keeps the stored number, which encode_topic writes back.
int TopicRecord::defined_choices() const { return std::clamp<int>(choice_count, 0, kMaxChoices); }

TopicRecord decode_topic(std::span<const std::uint8_t, kTopicRecordSize> image) {
    TopicRecord record;
    record.in_use = image_int16(image, topic_offset::kInUse);
    record.topic_text = read_text(image, topic_offset::kTopicText, kTopicTextField);
    record.choice_count = image_int16(image, topic_offset::kChoiceCount);
    record.total_votes = image_int16(image, topic_offset::kTotalVotes);
    record.allow_add = image_int16(image, topic_offset::kAllowAdd);
    record.creator = read_text(image, topic_offset::kCreator, kCreatorField);
    // All 25 entries are read whatever choice_count says, so entries past the count survive a
    // decode and encode. Choice 1 starts at 109 + 132 = 241, and choice 24 ends at 3409, the end
    // of the record.
    for (int k = 0; k < kMaxChoices; ++k) {
        record.choices[k] = decode_choice(image.subspan(choice_position(k), kChoiceEntrySize));
    }
    return record;
}

std::string decode_topic_text(std::span<const std::uint8_t, kTopicRecordSize> image) {
    return read_text(image, topic_offset::kTopicText, kTopicTextField);
}

UserRecord decode_user(std::span<const std::uint8_t, kUserRecordSize> image) {
    UserRecord record;
    record.first_name = read_text(image, user_offset::kFirstName, kNameField);
    record.last_name = read_text(image, user_offset::kLastName, kNameField);
    // Slot s has its vote at 72 + 2 s, so slot 49 takes bytes 170 and 171, the last of the record.
    for (int s = 0; s < kMaxTopics; ++s) {
        record.vote[s] = image_int16(image, vote_offset(s));
    }
    return record;
}

void encode_topic(const TopicRecord& record, std::span<std::uint8_t, kTopicRecordSize> image) {
    patch_int16(image, topic_offset::kInUse, record.in_use);
    write_text(record.topic_text, image, topic_offset::kTopicText, kTopicTextField);
    patch_int16(image, topic_offset::kChoiceCount, record.choice_count);
    patch_int16(image, topic_offset::kTotalVotes, record.total_votes);
    patch_int16(image, topic_offset::kAllowAdd, record.allow_add);
    write_text(record.creator, image, topic_offset::kCreator, kCreatorField);
    // Entries past choice_count are written too: in a record that was not decoded from this image,
    // they replace what the image held there.
    for (int k = 0; k < kMaxChoices; ++k) {
        encode_choice(record.choices[k], image.subspan(choice_position(k), kChoiceEntrySize));
    }
}

void encode_user(const UserRecord& record, std::span<std::uint8_t, kUserRecordSize> image) {
    write_text(record.first_name, image, user_offset::kFirstName, kNameField);
    write_text(record.last_name, image, user_offset::kLastName, kNameField);
    for (int s = 0; s < kMaxTopics; ++s) {
        patch_int16(image, vote_offset(s), record.vote[s]);
    }
}

TopicImage encode_topic(const TopicRecord& record) {
    // The zeroed start matters because write_text leaves the bytes after a NUL alone; here they
    // come out as 0, and equal records give equal images.
    TopicImage image{};
    encode_topic(record, image);
    return image;
}

UserImage encode_user(const UserRecord& record) {
    UserImage image{};
    encode_user(record, image);
    return image;
}

std::string name_key(std::string_view name) {
    // The cut comes first, so two names that differ only after their 35th character get the same
    // key.
    std::string key(stored_text(name, kNameField));
    for (char& c : key) c = ascii_upper(c);
    return key;
}

bool same_caller(std::string_view first_a, std::string_view last_a, std::string_view first_b, std::string_view last_b) {
    // First is compared with first and last with last, so swapped names are a different caller.
    return name_key(first_a) == name_key(first_b) && name_key(last_a) == name_key(last_b);
}

// Without the separator, ANN ALEE and ANNA LEE would both give ANNALEE.
std::string caller_key(std::string_view first_name, std::string_view last_name) {
    // No stored name holds a NUL, so it parts the two names unmistakably.
    return name_key(first_name) + '\0' + name_key(last_name);
}

}  // namespace plebix
