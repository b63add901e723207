#include "store/caller_search.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "store/record_block.hpp"
#include "store/record_scan.hpp"

namespace plebix {
namespace {

constexpr std::uint64_t kCaseBits = 0x2020202020202020ULL;
constexpr std::size_t kPrefixBytes = sizeof(std::uint64_t);

std::uint64_t first_eight(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, kPrefixBytes);
    return word;
}

}  // namespace

CallerName::Key::Key(std::string_view name) : key(name_key(name)) {
    // The name's bytes and the NUL after it, as far as eight bytes reach.
    std::array<std::uint8_t, kPrefixBytes> bytes{};
    std::array<std::uint8_t, kPrefixBytes> cared{};
    for (std::size_t i = 0; i < kPrefixBytes && i <= key.size(); ++i) {
        bytes[i] = i < key.size() ? static_cast<std::uint8_t>(key[i]) : 0;
        cared[i] = 0xFF;
    }
    mask = first_eight(cared.data());
    prefix = (first_eight(bytes.data()) | kCaseBits) & mask;
}

// The field's text is its bytes before the first NUL, at most the field less one byte.
// The key holds no NUL, so a NUL inside it never matches.
bool CallerName::Key::matches(std::span<const std::uint8_t> record, std::size_t offset) const {
    const std::uint8_t* field = record.data() + offset;
    if (((first_eight(field) | kCaseBits) & mask) != prefix) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (ascii_upper(static_cast<char>(field[i])) != key[i]) return false;
    }
    return key.size() == kNameField - 1 || field[key.size()] == 0;
}

CallerName::CallerName(std::string_view first_name, std::string_view last_name)
    : first_(first_name), last_(last_name) {}

bool CallerName::matches(std::span<const std::uint8_t> record) const {
    return last_.matches(record, user_offset::kLastName) && first_.matches(record, user_offset::kFirstName);
}

FoundCaller find_caller(const SharedFile& users, const CallerName& name) {
    // A hole reads as all-zero records, which are this caller's only when both names are
    // empty; otherwise the scan passes holes over.
    const UserImage zeros{};
    RecordScan scan(users, kUserRecordSize, !name.matches(zeros));
    FoundCaller found;
    found.records = scan.records();
    found.read = scan.each([&](std::int64_t index, std::span<const std::uint8_t> record) {
        if (!name.matches(record)) return true;
        found.index = index;
        std::copy(record.begin(), record.end(), found.image.begin());
        return false;
    });
    return found;
}

FoundCaller find_caller(const SharedFile& users, const CallerName& name, std::int64_t kept) {
    const std::int64_t records = static_cast<std::int64_t>(users.size() / kUserRecordSize);
    if (kept >= 0 && kept < records) {
        FoundCaller found;
        found.records = records;
        found.read = users.read_at(user_position(kept), found.image);
        if (!found.read.ok()) return found;
        if (name.matches(found.image)) {
            found.index = kept;
            return found;
        }
    }
    return find_caller(users, name);
}

}  // namespace plebix
