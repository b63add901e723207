#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "admin/caller_units.hpp"
#include "store/file_status.hpp"
#include "store/records.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// Whether a record reads as one a door could have written: each name ends within its
// field and holds no control byte, an empty first name has nothing after its NUL either,
// and every vote is 0-25. Bytes put into or cut out of the middle of the file shift every
// later record, and a shifted record fails this: its votes take in the next record's
// name, or its first name begins with the last record's votes.
bool decodes_as_caller(std::span<const std::uint8_t, kUserRecordSize> image);

// Watches the records of USER_IDX.DAT go by, under the hold they are read in, for the
// first place where they stop lining up: a record that does not decode as a caller, after
// which the records decode again only from an offset that is no record boundary. A bad
// record followed by good ones at the next boundaries is damage of its own, and said as
// such by the other checks.
class AlignmentWatch {
public:
    explicit AlignmentWatch(const SharedFile& users) : users_(users) {}

    // REQUIRES: called for every unit, in order. Not ok when the file could not be read.
    FileStatus see(const CallerUnit& unit);
    // The line naming the place, once found.
    const std::optional<std::string>& finding() const { return finding_; }

private:
    FileStatus search_from(std::int64_t record);

    const SharedFile& users_;
    std::optional<std::string> finding_;
    // A file of many bad records that line up is searched after the first few only, so
    // that the search costs no more than a few reads of 64 KB.
    int searches_left_ = 64;
};

}  // namespace plebix
