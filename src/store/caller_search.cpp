#include "store/caller_search.hpp"

#include <algorithm>
#include <cerrno>

#include "store/record_block.hpp"
#include "store/record_scan.hpp"

namespace plebix {
namespace {

// The field's text is its bytes before the first NUL, at most the field less one byte.
// The stored name holds no NUL, so a NUL inside it never matches.
bool field_matches(std::span<const std::uint8_t> record, std::size_t offset, const std::string& name) {
    const std::uint8_t* field = record.data() + offset;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (ascii_upper(static_cast<char>(field[i])) != name[i]) return false;
    }
    return name.size() == kNameField - 1 || field[name.size()] == 0;
}

}  // namespace

CallerName::CallerName(std::string_view first_name, std::string_view last_name)
    : first_(name_key(first_name)), last_(name_key(last_name)) {}

bool CallerName::matches(std::span<const std::uint8_t> record) const {
    return field_matches(record, user_offset::kFirstName, first_) &&
           field_matches(record, user_offset::kLastName, last_);
}

FoundCaller find_caller(const SharedFile& users, const CallerName& name) {
    // A hole reads as all-zero records, which are this caller's only when both names are
    // empty; otherwise the scan passes holes over.
    const UserImage zeros{};
    RecordScan scan(users, kUserRecordSize, !name.matches(zeros));
    FoundCaller found;
    found.records = scan.records();
    found.read_failed = !scan.each([&](std::int64_t index, std::span<const std::uint8_t> record) {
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
        if (!users.read_at(user_position(kept), found.image)) {
            found.read_failed = true;
            return found;
        }
        if (name.matches(found.image)) {
            found.index = kept;
            return found;
        }
    }
    return find_caller(users, name);
}

}  // namespace plebix
