#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "store/records.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// The whole records at the start of an open data file, read in one go. A trailing part
// record is left out, and so is every record past limit.
class RecordBlock {
public:
    // Nothing when the file could not be read (errno tells why).
    static std::optional<RecordBlock> read(const SharedFile& file, std::size_t record_size, int limit);

    int count() const { return count_; }
    std::span<const std::uint8_t> record(int index) const {
        return std::span(bytes_).subspan(static_cast<std::size_t>(index) * record_size_, record_size_);
    }

private:
    RecordBlock(std::vector<std::uint8_t> bytes, std::size_t record_size, int count)
        : bytes_(std::move(bytes)), record_size_(record_size), count_(count) {}

    std::vector<std::uint8_t> bytes_;
    std::size_t record_size_;
    int count_;
};

// How many whole records of record_size a file of file_size bytes holds, at most limit.
// The user index is walked with RecordScan instead, whatever its length.
int whole_records(std::uint64_t file_size, std::size_t record_size, int limit);

inline std::uint64_t topic_position(int slot) { return static_cast<std::uint64_t>(slot) * kTopicRecordSize; }
inline std::uint64_t user_position(std::int64_t index) { return static_cast<std::uint64_t>(index) * kUserRecordSize; }
inline std::size_t vote_offset(int slot) { return user_offset::kVote + 2 * static_cast<std::size_t>(slot); }
inline std::size_t choice_position(int k) {
    return topic_offset::kChoices + static_cast<std::size_t>(k) * kChoiceEntrySize;
}
inline std::size_t choice_votes_offset(int k) { return choice_position(k) + choice_offset::kVotes; }

// One int16 field of a record image, little-endian, read or changed in place; the store
// patches the fields a change touches and leaves every other byte as the file had it.
std::int16_t image_int16(std::span<const std::uint8_t> image, std::size_t offset);
void patch_int16(std::span<std::uint8_t> image, std::size_t offset, std::int16_t value);

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(std::span<const std::uint8_t> bytes) {
    return bytes.first<N>();
}

}  // namespace plebix
