#pragma once

#include <string>

#include "admin/admin_context.hpp"

namespace plebix {

inline constexpr const char* kArchiveFileName = "RESULTS.ARC";

// archive N: closes topic N when it is open (so no vote can come after what is kept),
// appends its final results to the archive (the text bulletin's form) and one JSON
// object to the archive's ".jsonl" companion, both synced, and then deletes the topic as
// the door does. path: the archive, RESULTS.ARC in the board directory when empty. A
// topic that changed meanwhile is left in place, and so is one whose archive could not
// be written.
int archive_topic(const AdminContext& context, int number, const std::string& path);

}  // namespace plebix
