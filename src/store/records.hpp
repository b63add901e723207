#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "store/fixed_int16.hpp"
#include "store/fixed_wide_int.hpp"

namespace plebix {

// The two data files are arrays of fixed-size records with no header: VOTES.DAT of
// TopicRecords, USER_IDX.DAT of UserRecords. Integers are signed 16-bit little-endian,
// texts NUL-terminated in fixed fields, no padding anywhere. This header is the one
// place their layout is written down, and every reader and writer of the files finds a
// record and its fields through the constants and positions below; fixed_int16.hpp
// holds the one encoding of the integers.
//
// TopicRecord, 3409 bytes:
//   0    int16    in_use          non-zero: the slot holds a topic
//   2    text 66  topic_text      at most 65 characters
//   68   int16    choice_count    defined choices, 0-25
//   70   int16    total_votes     callers who voted on the topic
//   72   int16    allow_add       1: callers may add a choice
//   74   text 35  creator         "First Last", at most 34 characters
//   109  25 x ChoiceEntry, choice k at 109 + 132 k
// ChoiceEntry, 132 bytes:
//   0    text 65  line1           at most 64 characters
//   65   text 65  line2           at most 64 characters; may be empty
//   130  int16    votes
// UserRecord, 172 bytes:
//   0    text 36  first_name      at most 35 characters
//   36   text 36  last_name       at most 35 characters; may be empty
//   72   50 x int16 vote          vote[s] for topic slot s: 0 none, else the choice number
//
// VOTES.JNL, the change journal beside them (change_journal.hpp says how it is used), is
// a chain of records from offset 0, each right after the one before; integers are
// unsigned little-endian. The chain ends at the first record whose magic, version, epoch
// or sequence does not follow on, and a record whose checksum fails ends it too.
// JournalRecord, 72 bytes and then its entries:
//   0    4 bytes  magic           "PXJ1"
//   4    uint16   version         1
//   6    uint16   reserved        0
//   8    uint64   epoch           the same in every record of the chain; new after a clear
//   16   uint32   sequence        0 for the record at offset 0, then one more each
//   20   uint32   entry_count
//   24   uint32   length          of the whole record, header and entries
//   28   uint32   checksum        FNV-1a of the record with checksum, applied, boot_id as 0
//   32   uint32   applied         1 once every write of the change is in its file
//   36   text 36  boot_id         the machine's boot when written; all 0 when unknown
// JournalEntry, 28 bytes and then size bytes:
//   0    text 16  file_name       the data file, as "USER_IDX.DAT"
//   16   uint64   offset          where the bytes go in that file
//   24   uint32   size
//   28   size     bytes           what the change writes there

namespace journal_layout {
inline constexpr std::array<std::uint8_t, 4> kMagic = {'P', 'X', 'J', '1'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kRecordHeaderSize = 72;
inline constexpr std::size_t kVersionAt = 4;
inline constexpr std::size_t kEpochAt = 8;
inline constexpr std::size_t kSequenceAt = 16;
inline constexpr std::size_t kEntryCountAt = 20;
inline constexpr std::size_t kLengthAt = 24;
inline constexpr std::size_t kChecksumAt = 28;
inline constexpr std::size_t kAppliedAt = 32;
inline constexpr std::size_t kBootIdAt = 36;
inline constexpr std::size_t kBootIdField = 36;
inline constexpr std::size_t kEntryHeaderSize = 28;
inline constexpr std::size_t kFileNameField = 16;
inline constexpr std::size_t kEntryOffsetAt = 16;
inline constexpr std::size_t kEntrySizeAt = 24;
static_assert(kBootIdAt + kBootIdField == kRecordHeaderSize);
static_assert(kEntrySizeAt + 4 == kEntryHeaderSize);
}  // namespace journal_layout

inline constexpr int kMaxTopics = 50;
inline constexpr int kMaxChoices = 25;

inline constexpr std::size_t kTopicRecordSize = 3409;
inline constexpr std::size_t kChoiceEntrySize = 132;
inline constexpr std::size_t kUserRecordSize = 172;

namespace topic_offset {
inline constexpr std::size_t kInUse = 0;
inline constexpr std::size_t kTopicText = 2;
inline constexpr std::size_t kChoiceCount = 68;
inline constexpr std::size_t kTotalVotes = 70;
inline constexpr std::size_t kAllowAdd = 72;
inline constexpr std::size_t kCreator = 74;
inline constexpr std::size_t kChoices = 109;
}  // namespace topic_offset

namespace choice_offset {
inline constexpr std::size_t kLine1 = 0;
inline constexpr std::size_t kLine2 = 65;
inline constexpr std::size_t kVotes = 130;
}  // namespace choice_offset

namespace user_offset {
inline constexpr std::size_t kFirstName = 0;
inline constexpr std::size_t kLastName = 36;
inline constexpr std::size_t kVote = 72;
}  // namespace user_offset

inline constexpr std::size_t kTopicTextField = 66;
inline constexpr std::size_t kCreatorField = 35;
inline constexpr std::size_t kChoiceLineField = 65;
inline constexpr std::size_t kNameField = 36;

// Where a record lies in its file, and the fields that repeat within one.
constexpr std::uint64_t topic_position(int slot) { return static_cast<std::uint64_t>(slot) * kTopicRecordSize; }
constexpr std::uint64_t user_position(std::int64_t index) {
    return static_cast<std::uint64_t>(index) * kUserRecordSize;
}
// Of choice k (from 0) in a topic record, and of its votes.
constexpr std::size_t choice_position(int k) {
    return topic_offset::kChoices + static_cast<std::size_t>(k) * kChoiceEntrySize;
}
constexpr std::size_t choice_votes_offset(int k) { return choice_position(k) + choice_offset::kVotes; }
// Of vote[slot] in a user record.
constexpr std::size_t vote_offset(int slot) { return user_offset::kVote + kInt16Size * static_cast<std::size_t>(slot); }

// The fields fill their records exactly: an edit to one number above that leaves a gap
// or an overlap stops the build.
static_assert(topic_offset::kTopicText + kTopicTextField == topic_offset::kChoiceCount);
static_assert(topic_offset::kCreator + kCreatorField == topic_offset::kChoices);
static_assert(choice_offset::kLine2 + kChoiceLineField == choice_offset::kVotes);
static_assert(choice_offset::kVotes + kInt16Size == kChoiceEntrySize);
static_assert(choice_position(kMaxChoices) == kTopicRecordSize);
static_assert(user_offset::kLastName + kNameField == user_offset::kVote);
static_assert(vote_offset(kMaxTopics) == kUserRecordSize);

// VOTES.EXT, beside VOTES.DAT and read or written only under VOTES.DAT's lock: what
// the two files above have no room for, a header and then one SlotSettings per topic
// slot, slot s at kSettingsHeaderSize + s x kSlotSettingsSize. Integers little-endian
// (the wider ones in fixed_wide_int.hpp), reserved bytes 0. A file whose magic, version,
// record size or length is not these is damaged: read as no settings, never written.
//
// SettingsHeader, 64 bytes:
//   0    8 bytes  magic           "PLBXEXT\x1A"
//   8    int16    version         1
//   10   int16    record_size     128
//   12   int16    results_style   0 classic, 1 full
//   14   int16    add_topic_level lowest security level that may add a topic
//   16   48 bytes reserved
// SlotSettings, 128 bytes (all 0: nothing set):
//   0    uint32   guard           settings_guard of the slot's topic when written; a
//                                 record whose guard differs from the topic now there is
//                                 another topic's and counts as empty
//   4    int16    results_rule    0 always, 1 after the caller's vote, 2 after the close,
//                                 3 the sysop only
//   6    int16    vote_level      lowest security level that may vote
//   8    int16    add_level       lowest security level that may add a choice
//   10   int16    reserved
//   12   int64    opens_at        UTC seconds; 0 none
//   20   int64    closes_at       UTC seconds; 0 none
//   28   int64    closed_at       closed by hand at; 0 not closed by hand
//   36   text 36  closed_by       who closed it by hand
//   72   56 bytes reserved        for what topics take next (ranked votes, a choice limit)
inline constexpr std::size_t kSettingsHeaderSize = 64;
inline constexpr std::size_t kSlotSettingsSize = 128;
inline constexpr std::size_t kSettingsMagicSize = 8;
inline constexpr std::int16_t kSettingsVersion = 1;
inline constexpr std::size_t kSettingsFileSize = kSettingsHeaderSize + kMaxTopics * kSlotSettingsSize;

namespace settings_header_offset {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kVersion = 8;
inline constexpr std::size_t kRecordSize = 10;
inline constexpr std::size_t kResultsStyle = 12;
inline constexpr std::size_t kAddTopicLevel = 14;
inline constexpr std::size_t kReserved = 16;
}  // namespace settings_header_offset

namespace slot_settings_offset {
inline constexpr std::size_t kGuard = 0;
inline constexpr std::size_t kResultsRule = 4;
inline constexpr std::size_t kVoteLevel = 6;
inline constexpr std::size_t kAddLevel = 8;
inline constexpr std::size_t kReserved16 = 10;
inline constexpr std::size_t kOpensAt = 12;
inline constexpr std::size_t kClosesAt = 20;
inline constexpr std::size_t kClosedAt = 28;
inline constexpr std::size_t kClosedBy = 36;
inline constexpr std::size_t kReserved = 72;
}  // namespace slot_settings_offset

inline constexpr std::size_t kClosedByField = 36;
// Zeros this version writes and ignores; later versions' fields go there.
inline constexpr std::size_t kSlotSettingsReserved = 56;
inline constexpr std::size_t kSettingsHeaderReserved = 48;

constexpr std::uint64_t slot_settings_position(int slot) {
    return kSettingsHeaderSize + static_cast<std::uint64_t>(slot) * kSlotSettingsSize;
}

static_assert(settings_header_offset::kMagic + kSettingsMagicSize == settings_header_offset::kVersion);
static_assert(settings_header_offset::kAddTopicLevel + kInt16Size == settings_header_offset::kReserved);
static_assert(slot_settings_offset::kGuard + kUint32Size == slot_settings_offset::kResultsRule);
static_assert(slot_settings_offset::kResultsRule + kInt16Size == slot_settings_offset::kVoteLevel);
static_assert(slot_settings_offset::kVoteLevel + kInt16Size == slot_settings_offset::kAddLevel);
static_assert(slot_settings_offset::kAddLevel + kInt16Size == slot_settings_offset::kReserved16);
static_assert(settings_header_offset::kVersion + kInt16Size == settings_header_offset::kRecordSize);
static_assert(settings_header_offset::kRecordSize + kInt16Size == settings_header_offset::kResultsStyle);
static_assert(settings_header_offset::kResultsStyle + kInt16Size == settings_header_offset::kAddTopicLevel);
static_assert(slot_settings_offset::kReserved16 + kInt16Size == slot_settings_offset::kOpensAt);
static_assert(slot_settings_offset::kOpensAt + kInt64Size == slot_settings_offset::kClosesAt);
static_assert(slot_settings_offset::kClosesAt + kInt64Size == slot_settings_offset::kClosedAt);
static_assert(slot_settings_offset::kClosedAt + kInt64Size == slot_settings_offset::kClosedBy);
static_assert(slot_settings_offset::kClosedBy + kClosedByField == slot_settings_offset::kReserved);
static_assert(slot_settings_offset::kReserved + kSlotSettingsReserved == kSlotSettingsSize);
static_assert(settings_header_offset::kReserved + kSettingsHeaderReserved == kSettingsHeaderSize);
static_assert(slot_settings_position(kMaxTopics) == kSettingsFileSize);

// Calls visit(slot, vote) for each vote of a user record image that is not 0, in slot
// order. The zero votes, most of any record, are passed over eight bytes at a time.
template <typename Visit>
void each_vote_cast(std::span<const std::uint8_t, kUserRecordSize> image, Visit&& visit) {
    const auto votes_in = [&](std::size_t from, std::size_t to) {
        for (std::size_t offset = from; offset < to; offset += kInt16Size) {
            const std::int16_t vote = image_int16(image, offset);
            if (vote != 0) visit(static_cast<int>((offset - user_offset::kVote) / kInt16Size), vote);
        }
    };
    // Fixed-size copies, which the compiler makes single loads: eight bytes, then the four
    // that are left of the hundred.
    static_assert((kUserRecordSize - user_offset::kVote) % 8 == 4);
    std::size_t at = user_offset::kVote;
    for (; at + 8 <= kUserRecordSize; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, image.data() + at, sizeof word);
        if (word != 0) votes_in(at, at + 8);
    }
    std::uint32_t rest;
    std::memcpy(&rest, image.data() + at, sizeof rest);
    if (rest != 0) votes_in(at, kUserRecordSize);
}

// The longest texts a new topic is given, in characters: what the add dialogue's editors
// take (a choice line leaves room in its field) and the creator's name cut to its field.
inline constexpr int kTopicTextLength = 65;
inline constexpr int kChoiceLineLength = 60;
inline constexpr std::size_t kCreatorLength = kCreatorField - 1;

using TopicImage = std::array<std::uint8_t, kTopicRecordSize>;
using UserImage = std::array<std::uint8_t, kUserRecordSize>;

struct ChoiceEntry {
    std::string line1;
    std::string line2;
    std::int16_t votes = 0;
    bool operator==(const ChoiceEntry&) const = default;
};

struct TopicRecord {
    std::int16_t in_use = 0;
    std::string topic_text;
    std::int16_t choice_count = 0;
    std::int16_t total_votes = 0;
    std::int16_t allow_add = 0;
    std::string creator;
    std::array<ChoiceEntry, kMaxChoices> choices{};

    // choice_count as far as it can be trusted: within 0-25 whatever the file holds.
    int defined_choices() const;
    bool operator==(const TopicRecord&) const = default;
};

struct UserRecord {
    std::string first_name;
    std::string last_name;
    std::array<std::int16_t, kMaxTopics> vote{};
    bool operator==(const UserRecord&) const = default;
};

// Decoding reads each field at its offset. A text is the bytes before its NUL, or the
// whole field less its last byte when there is no NUL, so a text never runs past its
// field. Numbers come as stored, however implausible; the users clamp them.
TopicRecord decode_topic(std::span<const std::uint8_t, kTopicRecordSize> image);
UserRecord decode_user(std::span<const std::uint8_t, kUserRecordSize> image);
// The text of the field at offset as decode reads it, as a view into image.
std::string_view image_text(std::span<const std::uint8_t> image, std::size_t offset, std::size_t field_size);
// The topic_text of decode_topic alone, for readers that need no more of the record.
std::string decode_topic_text(std::span<const std::uint8_t, kTopicRecordSize> image);

// Encoding writes every field at its offset over an existing image. A text is stored up
// to its first NUL, and one longer than its field allows is cut; its NUL follows it, and
// the bytes after the NUL are left as the image had them, so a record decoded from an
// image and encoded back over it leaves the image byte for byte as it was, save that a
// text field which held no NUL gets one in its last byte.
void encode_topic(const TopicRecord& record, std::span<std::uint8_t, kTopicRecordSize> image);
void encode_user(const UserRecord& record, std::span<std::uint8_t, kUserRecordSize> image);

// The same over an all-zero image.
TopicImage encode_topic(const TopicRecord& record);
UserImage encode_user(const UserRecord& record);

inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// A name as it would be stored, a-z as A-Z: two names are the same when their keys are.
std::string name_key(std::string_view name);
// Two callers are the same when both names are equal byte for byte, a-z counting as A-Z,
// each name taken as it would be stored (cut to 35 characters).
bool same_caller(std::string_view first_a, std::string_view last_a, std::string_view first_b, std::string_view last_b);
// A text that two callers share exactly when same_caller holds for them, to find a caller
// by hashing rather than by comparing every pair.
std::string caller_key(std::string_view first_name, std::string_view last_name);

}  // namespace plebix
