/*
 * Walks the user file once, merging neighbouring identical nameless records into one unit. The
 * latest unit is held back until a record or hole arrives that does not extend it, and only then
 * visited. The last one is visited after the scan.
 */
#include "admin/caller_units.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "admin/readable_text.hpp"
#include "store/record_scan.hpp"
#include "store/vote_store.hpp"

namespace plebix {

bool CallerUnit::nameless() const { return image[user_offset::kFirstName] == 0 && image[user_offset::kLastName] == 0; }

FileStatus each_caller_unit(const SharedFile& users, const std::function<void(const CallerUnit&)>& visit) {
    std::optional<CallerUnit> pending;
    // Records with a name never merge, even when byte-identical, so each stays a unit of its own.
    const auto extends = [&pending](const auto& image) {
        return pending && pending->nameless() && std::equal(image.begin(), image.end(), pending->image.begin());
    };
    const auto begin = [&](std::int64_t first, std::int64_t count) -> CallerUnit& {
        if (pending) visit(*pending);
        pending.emplace();
        pending->first = first;
        pending->count = count;
        return *pending;
    };
    RecordScan scan(users, kUserRecordSize, true);
    FileStatus read = scan.each(
        [&](std::int64_t index, std::span<const std::uint8_t> record) {
            if (extends(record)) {
                ++pending->count;
            } else {
                // A copy of a size known here, which the compiler makes a few wide moves.
                std::memcpy(begin(index, 1).image.data(), record.data(), kUserRecordSize);
            }
            return true;
        },
        [&](std::int64_t first, std::int64_t count) {
            static constexpr UserImage kZeros{};
            if (extends(kZeros)) {
                pending->count += count;
            } else {
                // No copy is needed: the new unit's image is already all zeros, as the hole reads.
                begin(first, count);
            }
        });
    // Units before the failure have been visited by now; the pending one is dropped, as its run
    // may be incomplete.
    if (!read.ok()) return read;
    if (pending) visit(*pending);
    return {};
}

std::string unit_label(const CallerUnit& unit) {
    const std::string file(kUserFileName);
    if (unit.count == 1) {
        return file + " record " + std::to_string(unit.first + 1) + " (" +
               readable_name(image_text(unit.image, user_offset::kFirstName, kNameField),
                             image_text(unit.image, user_offset::kLastName, kNameField)) +
               ")";
    }
    // Only nameless units count past 1. Index 4 with count 896 ends at record 900, since first +
    // count is already the last record's number from 1.
    return file + " records " + std::to_string(unit.first + 1) + "-" + std::to_string(unit.first + unit.count) + " (" +
           std::to_string(unit.count) + " identical records with no name)";
}

}  // namespace plebix
