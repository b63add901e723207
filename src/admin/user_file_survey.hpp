#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "admin/data_snapshot.hpp"
#include "admin/spilled_lines.hpp"
#include "admin/vote_tally.hpp"
#include "store/file_status.hpp"
#include "store/shared_file.hpp"

namespace plebix {

// What one pass over USER_IDX.DAT finds, made while its hold is taken and small whatever
// the file's length: counts, the lines about its records (spilled to a temporary file
// past a megabyte), and no name of any caller kept.
struct UserFileSurvey {
    std::array<SlotTally, kMaxTopics> tally{};
    // Faulty votes over every record, a run's counted once for each of its records.
    std::int64_t faulty_votes = 0;
    // "USER_IDX.DAT record 2 (Bob B): vote 26 for slot 1: above 25"
    SpilledLines vote_lines;
    // "USER_IDX.DAT record 4 (ANN a) is the same caller as record 1"
    SpilledLines duplicate_lines;
    // Where the records stop lining up, the first place only.
    std::optional<std::string> misalignment;
};

// The votes are judged against the topics of snapshot. users stays held, and is read
// again only at the records whose caller's hash was met before, to confirm it.
FileStatus survey_user_file(const SharedFile& users, const DataSnapshot& snapshot, UserFileSurvey& survey);

}  // namespace plebix
