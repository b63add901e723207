#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "admin/data_snapshot.hpp"
#include "store/storage_hooks.hpp"

namespace plebix {

// Every inconsistency in the files, one line each: the files' lengths, then the topics'
// choice texts and counts, then the callers' votes and duplicate records. Empty when the
// files are sound.
// A missing USER_IDX.DAT is sound (no caller has run the door yet); a missing VOTES.DAT
// is not.
std::vector<std::string> find_problems(const DataSnapshot& snapshot);

// The problems of the files in directory, read under their locks, both held together
// only while the files are read: nodes store votes again while the search runs. A file
// that cannot be opened or read is itself the one problem reported.
std::vector<std::string> check_data_files(const std::filesystem::path& directory, StorageHooks& hooks);

// The lines about the files' lengths, which neither the door nor a repair changes.
std::vector<std::string> file_shape_problems(const DataSnapshot& snapshot);
// VOTES.EXT: damaged, records whose guard does not match their slot's topic, times out
// of order.
std::vector<std::string> settings_problems(const DataSnapshot& snapshot);
// A later record for a caller an earlier record already has.
std::vector<std::string> duplicate_caller_problems(const DataSnapshot& snapshot);
// Defined choices whose first line is empty, in topics whose choice count is in range.
std::vector<std::string> empty_choice_problems(const DataSnapshot& snapshot);

}  // namespace plebix
