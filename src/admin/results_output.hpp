#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/admin_context.hpp"
#include "admin/exported_topics.hpp"
#include "admin/snapshot_time.hpp"

namespace plebix {

// What the results views show: the topics in use from one read of VOTES.DAT under its
// lock, and when that read was.
struct ResultsSnapshot {
    std::vector<ExportedTopic> topics;
    SnapshotTime taken;
};

// Reports on err and gives nothing when VOTES.DAT is missing or cannot be read.
std::optional<ResultsSnapshot> read_results(const AdminContext& context);

// Sends document to out, or, with a path, puts it there whole: written to a new name in
// the same directory, synced, then renamed over path, so that a reader (a web server, the
// BBS) sees either the old file or the new one, never a part. Returns the exit code; a
// failure is one line on err and leaves any old file as it was.
int deliver_document(const AdminContext& context, std::string_view document, const std::string& path);

// The replacing itself: the new file has the mode of the one it replaces, or 0666 less the
// umask when there was none. Returns the reason it failed, or nothing.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace plebix
