#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "admin/admin_context.hpp"
#include "admin/data_snapshot.hpp"

namespace plebix {

// One 16-bit field a repair rewrites, and the line telling the sysop why.
struct FieldFix {
    enum class File { topics, users };
    File file = File::topics;
    std::uint64_t offset = 0;  // of the field in its file
    std::int16_t value = 0;
    std::string line;
};

struct RepairPlan {
    std::vector<FieldFix> fixes;
    // What a repair will not touch, one line each: the files' lengths, duplicate callers
    // (merging two records is the sysop's judgement), empty choice texts.
    std::vector<std::string> left_alone;
};

// The fixes that make the counts agree with USER_IDX.DAT: a choice count outside 0-25
// becomes the number of leading choices that have a first line; a vote with a fault is
// cleared; then every topic in use gets its choices' counts and its total recounted from
// the votes that remain (choices past the count to 0).
RepairPlan plan_repair(const DataSnapshot& snapshot);

// The repair command: the plan worked out and written with both files held, each line
// of it said on out. Refused, with nothing written, when either file is missing or
// VOTES.DAT holds no whole record: every stored vote or count would then look void; and
// when there is a fix to write but VOTES.DAT is not a whole number of records, in the
// line with which the door refuses to change it.
int repair_data_files(const AdminContext& context);

}  // namespace plebix
