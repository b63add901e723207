#include "admin/record_alignment.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/vote_store.hpp"

namespace plebix {
namespace {

// How far past a bad record a new alignment is looked for, in bytes.
constexpr std::uint64_t kSearchBytes = 64 * 1024;
// Records that must decode one after another from an offset for it to count as lining up.
constexpr std::uint64_t kConfirmingRecords = 4;

// A name that ends within its field and holds no control byte.
bool plain_name(std::span<const std::uint8_t, kUserRecordSize> image, std::size_t offset) {
    const auto* field = image.data() + offset;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, kNameField));
    return end != nullptr && std::all_of(field, end, [](std::uint8_t byte) { return byte >= 0x20; });
}

}  // namespace

bool decodes_as_caller(std::span<const std::uint8_t, kUserRecordSize> image) {
    if (!plain_name(image, user_offset::kFirstName) || !plain_name(image, user_offset::kLastName)) return false;
    const auto first_name = image.subspan(user_offset::kFirstName, kNameField);
    if (first_name[0] == 0 &&
        std::any_of(first_name.begin(), first_name.end(), [](std::uint8_t byte) { return byte != 0; }))
        return false;
    bool votes_in_range = true;
    each_vote_cast(image, [&votes_in_range](int, std::int16_t vote) {
        if (vote < 0 || vote > kMaxChoices) votes_in_range = false;
    });
    return votes_in_range;
}

FileStatus AlignmentWatch::see(const CallerUnit& unit) {
    if (finding_ || searches_left_ == 0 || decodes_as_caller(unit.image)) return {};
    --searches_left_;
    return search_from(unit.first);
}

FileStatus AlignmentWatch::search_from(std::int64_t record) {
    const std::uint64_t start = user_position(record);
    const std::uint64_t size = users_.size();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
        std::min(size, start + kSearchBytes + (kConfirmingRecords + 1) * kUserRecordSize) - start));
    if (FileStatus read = users_.read_at(start, bytes); !read.ok()) return read;
    // Whether the records from offset (from start) on decode, as many as confirm it.
    const auto lines_up_at = [&](std::uint64_t offset) {
        const std::uint64_t whole = (bytes.size() - offset) / kUserRecordSize;
        if (whole == 0) return false;
        for (std::uint64_t k = 0; k < std::min(whole, kConfirmingRecords); ++k) {
            const auto image = std::span<const std::uint8_t>(bytes).subspan(
                static_cast<std::size_t>(offset + k * kUserRecordSize), kUserRecordSize);
            if (!decodes_as_caller(fixed<kUserRecordSize>(image))) return false;
        }
        return true;
    };
    const std::uint64_t last = std::min<std::uint64_t>(kSearchBytes, bytes.size());
    // The boundaries first: records that go on lining up after a bad one are no shift,
    // even where some offset before the boundary happens to decode as well.
    for (std::uint64_t offset = kUserRecordSize; offset <= last; offset += kUserRecordSize) {
        if (lines_up_at(offset)) return {};
    }
    const std::string place = std::string(kUserFileName) + ": record " + std::to_string(record + 1) + " at offset " +
                              std::to_string(start) + " does not decode as a caller";
    for (std::uint64_t offset = 1; offset <= last; ++offset) {
        if (offset % kUserRecordSize != 0 && lines_up_at(offset)) {
            finding_ = place + "; the records line up again from offset " + std::to_string(start + offset);
            return {};
        }
    }
    // Too few records follow to tell a shift from a few bad records at the end.
    if ((size - start) / kUserRecordSize <= kConfirmingRecords) return {};
    finding_ = place + "; the records do not line up again within " + std::to_string(kSearchBytes) + " bytes after it";
    return {};
}

}  // namespace plebix
