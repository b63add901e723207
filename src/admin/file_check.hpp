#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/data_snapshot.hpp"
#include "admin/user_file_survey.hpp"
#include "store/storage_hooks.hpp"

namespace plebix {

// Calls line for every inconsistency in the files in directory, one line each: the files'
// lengths and where USER_IDX.DAT's records stop lining up, then the topics' choice texts
// and counts, then the callers' votes and duplicate records; returns how many lines.
// A missing USER_IDX.DAT is sound (no caller has run the door yet); a missing VOTES.DAT
// is not. The files are held, both together, only while one pass reads them: nodes store
// votes again while the lines are made. A file that cannot be opened or read is itself
// the one problem reported. Memory stays within a few megabytes and 12 bytes a caller,
// whatever USER_IDX.DAT holds.
std::int64_t check_data_files(const std::filesystem::path& directory, StorageHooks& hooks,
                              const std::function<void(std::string_view)>& line);
// The same lines collected, for boards whose report is small.
std::vector<std::string> check_data_files(const std::filesystem::path& directory, StorageHooks& hooks);

// The lines about the files' lengths and the records' alignment, which neither the door
// nor a repair changes.
std::vector<std::string> file_shape_problems(const DataSnapshot& snapshot, const UserFileSurvey& survey);
// VOTES.EXT: damaged, records whose guard does not match their slot's topic, times out
// of order.
std::vector<std::string> settings_problems(const DataSnapshot& snapshot);
// Defined choices whose first line is empty, in topics whose choice count is in range.
std::vector<std::string> empty_choice_problems(const DataSnapshot& snapshot);

}  // namespace plebix
