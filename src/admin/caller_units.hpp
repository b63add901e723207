#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "store/file_status.hpp"
#include "store/records.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// One record of USER_IDX.DAT, or a run of byte-identical records with both names empty:
// what holes or a stretch of zeros read as, which the tool reports as one, so that a file
// of a million such records makes one line and not a million.
struct CallerUnit {
    std::int64_t first = 0;  // the first record's index
    std::int64_t count = 1;
    UserImage image{};

    bool nameless() const;
};

// Calls visit for the whole records of users in order, as units; the holes of a sparse
// file are counted, not read. Not ok when the file could not be read.
FileStatus each_caller_unit(const SharedFile& users, const std::function<void(const CallerUnit&)>& visit);

// "USER_IDX.DAT record 4 (Ann Lee)", "USER_IDX.DAT records 5-900 (896 identical records
// with no name)": the unit in every message of the tool.
std::string unit_label(const CallerUnit& unit);

}  // namespace plebix
