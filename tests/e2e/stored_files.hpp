#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace plebix {

// Where the fields of VOTES.DAT and USER_IDX.DAT records lie, written out here on their
// own, so that a codec that strays from the format shows. Slots are 0-based, choices
// 1-based. Integers are signed 16-bit little-endian, texts NUL-terminated in their field.
namespace stored_layout {

inline constexpr int kTopicSlots = 50;  // a board's VOTES.DAT holds this many records
inline constexpr std::size_t kTopicRecordSize = 3409;
inline constexpr std::size_t kInUse = 0;
inline constexpr std::size_t kTopicText = 2;
inline constexpr std::size_t kTopicTextField = 66;
inline constexpr std::size_t kChoiceCount = 68;
inline constexpr std::size_t kTotalVotes = 70;
inline constexpr std::size_t kAllowAdd = 72;
inline constexpr std::size_t kCreator = 74;
inline constexpr std::size_t kCreatorField = 35;
// A choice entry, from its own start.
inline constexpr std::size_t kLine1 = 0;
inline constexpr std::size_t kLine2 = 65;
inline constexpr std::size_t kLineField = 65;
inline constexpr std::size_t kChoiceVotes = 130;
inline constexpr std::size_t choice_entry(int choice) { return 109 + 132 * static_cast<std::size_t>(choice - 1); }

inline constexpr std::size_t kCallerRecordSize = 172;
inline constexpr std::size_t kFirstName = 0;
inline constexpr std::size_t kLastName = 36;
inline constexpr std::size_t kNameField = 36;
inline constexpr std::size_t vote_of(int slot) { return 72 + 2 * static_cast<std::size_t>(slot); }

}  // namespace stored_layout

// VOTES.DAT and USER_IDX.DAT of a board as they lie on disk, read field by field.
// Caller records are 0-based in file order. A field past the end of its file reads as 0
// or empty.
class StoredFiles {
public:
    static constexpr std::size_t kTopicRecordSize = stored_layout::kTopicRecordSize;
    static constexpr std::size_t kCallerRecordSize = stored_layout::kCallerRecordSize;

    explicit StoredFiles(const std::filesystem::path& board)
        : topics_(whole_file(board / "VOTES.DAT")), callers_(whole_file(board / "USER_IDX.DAT")) {}

    std::size_t topic_file_size() const { return topics_.size(); }
    std::size_t caller_file_size() const { return callers_.size(); }

    int in_use(int slot) const { return int16_at(topics_, topic(slot) + stored_layout::kInUse); }
    std::string topic_text(int slot) const {
        return text_at(topics_, topic(slot) + stored_layout::kTopicText, stored_layout::kTopicTextField);
    }
    int choice_count(int slot) const { return int16_at(topics_, topic(slot) + stored_layout::kChoiceCount); }
    int total_votes(int slot) const { return int16_at(topics_, topic(slot) + stored_layout::kTotalVotes); }
    std::string creator(int slot) const {
        return text_at(topics_, topic(slot) + stored_layout::kCreator, stored_layout::kCreatorField);
    }
    std::string line1(int slot, int choice) const {
        return text_at(topics_, entry(slot, choice) + stored_layout::kLine1, stored_layout::kLineField);
    }
    std::string line2(int slot, int choice) const {
        return text_at(topics_, entry(slot, choice) + stored_layout::kLine2, stored_layout::kLineField);
    }
    int choice_votes(int slot, int choice) const {
        return int16_at(topics_, entry(slot, choice) + stored_layout::kChoiceVotes);
    }

    std::string first_name(int record) const {
        return text_at(callers_, caller(record) + stored_layout::kFirstName, stored_layout::kNameField);
    }
    int vote(int record, int slot) const { return int16_at(callers_, caller(record) + stored_layout::vote_of(slot)); }

    // The files' bytes as they are, for comparing whole files.
    const std::string& topic_bytes() const { return topics_; }
    const std::string& caller_bytes() const { return callers_; }

private:
    static std::string whole_file(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::size_t topic(int slot) { return static_cast<std::size_t>(slot) * kTopicRecordSize; }
    static std::size_t entry(int slot, int choice) { return topic(slot) + stored_layout::choice_entry(choice); }
    static std::size_t caller(int record) { return static_cast<std::size_t>(record) * kCallerRecordSize; }

    static int int16_at(std::string_view bytes, std::size_t offset) {
        if (offset + 2 > bytes.size()) return 0;
        const auto low = static_cast<std::uint8_t>(bytes[offset]);
        const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
        return static_cast<std::int16_t>(low | (high << 8));
    }
    static std::string text_at(std::string_view bytes, std::size_t offset, std::size_t field) {
        if (offset >= bytes.size()) return {};
        const std::string_view rest = bytes.substr(offset, field);
        return std::string(rest.substr(0, rest.find('\0')));
    }

    std::string topics_;
    std::string callers_;
};

// One record built field by field for a fixture, at the offsets of stored_layout; every
// byte not set is 0.
class RecordBytes {
public:
    explicit RecordBytes(std::size_t size) : bytes_(size, '\0') {}

    RecordBytes& int16(std::size_t offset, int value) {
        bytes_[offset] = static_cast<char>(value & 0xFF);
        bytes_[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
        return *this;
    }
    // The text and its NUL, then `left_over` (what an older, longer text left behind, as
    // other programs' records hold) as far as the field reaches. REQUIRES the text to fit.
    RecordBytes& text(std::size_t offset, std::size_t field, std::string_view text, std::string_view left_over = {}) {
        std::string value = std::string(text) + '\0' + std::string(left_over);
        value.resize(std::min(value.size(), field));
        bytes_.replace(offset, value.size(), value);
        return *this;
    }

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace plebix
