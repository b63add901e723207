#pragma once

#include "admin/admin_context.hpp"

namespace plebix {

// The repair command, with both files held throughout, each line of it said on out as it
// goes: first what it will not touch (the files' lengths, duplicate callers,
// whose merging is the sysop's judgement, empty choice texts), then its fixes in the order
// written: a choice count outside 0-25 becomes the number of leading choices that have a
// first line; a vote with a fault is cleared; then every topic in use gets its choices'
// counts and its total recounted from the votes that remain (choices past the count to 0).
// USER_IDX.DAT is read twice, a chunk at a time, in the memory a check takes. Refused,
// with nothing written, when either file is missing or VOTES.DAT holds no whole record:
// every stored vote or count would then look void; when USER_IDX.DAT's records stop
// lining up, in the line check gives for it; and when there is a fix to write but
// VOTES.DAT is not a whole number of records, in the line with which the door refuses to
// change it.
int repair_data_files(const AdminContext& context);

}  // namespace plebix
