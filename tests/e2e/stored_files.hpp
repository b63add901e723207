#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace plebix {

// VOTES.DAT and USER_IDX.DAT of a board as they lie on disk, read field by field at the
// offsets of the file format (written out here on their own, so that a codec that
// strays from the format shows). Slots are 0-based, choices 1-based, caller records
// 0-based in file order. A field past the end of its file reads as 0 or empty.
class StoredFiles {
public:
    static constexpr std::size_t kTopicRecordSize = 3409;
    static constexpr std::size_t kCallerRecordSize = 172;

    explicit StoredFiles(const std::filesystem::path& board)
        : topics_(whole_file(board / "VOTES.DAT")), callers_(whole_file(board / "USER_IDX.DAT")) {}

    std::size_t topic_file_size() const { return topics_.size(); }
    std::size_t caller_file_size() const { return callers_.size(); }

    int in_use(int slot) const { return int16_at(topics_, topic(slot)); }
    std::string topic_text(int slot) const { return text_at(topics_, topic(slot) + 2, 66); }
    int choice_count(int slot) const { return int16_at(topics_, topic(slot) + 68); }
    int total_votes(int slot) const { return int16_at(topics_, topic(slot) + 70); }
    std::string creator(int slot) const { return text_at(topics_, topic(slot) + 74, 35); }
    std::string line1(int slot, int choice) const { return text_at(topics_, entry(slot, choice), 65); }
    std::string line2(int slot, int choice) const { return text_at(topics_, entry(slot, choice) + 65, 65); }
    int choice_votes(int slot, int choice) const { return int16_at(topics_, entry(slot, choice) + 130); }

    std::string first_name(int record) const { return text_at(callers_, caller(record), 36); }
    int vote(int record, int slot) const {
        return int16_at(callers_, caller(record) + 72 + 2 * static_cast<std::size_t>(slot));
    }

private:
    static std::string whole_file(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::size_t topic(int slot) { return static_cast<std::size_t>(slot) * kTopicRecordSize; }
    static std::size_t entry(int slot, int choice) {
        return topic(slot) + 109 + 132 * static_cast<std::size_t>(choice - 1);
    }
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

}  // namespace plebix
