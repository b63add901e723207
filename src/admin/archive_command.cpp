/*
 * Moves one topic out of the vote store into an archive, as a readable text entry and as a JSON
 * line in a companion file. The order of steps matters: the topic is closed so that its counts are
 * final, the store is read again, both files are appended and synced, and only then is the topic
 * deleted. A failure at any step returns kAdminProblem without going on to the deletion.
 */
#include "admin/archive_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "admin/admin_command.hpp"
#include "admin/bulletin_layout.hpp"
#include "admin/export_command.hpp"
#include "admin/exported_topics.hpp"
#include "admin/list_command.hpp"
#include "admin/snapshot_time.hpp"
#include "admin/topic_life_command.hpp"
#include "store/vote_store.hpp"
#include "util/unique_fd.hpp"

namespace plebix {
namespace {

// Appends bytes to the file at path (made when missing) and syncs it; the reason when
// it could not.
std::optional<std::string> append_synced(const std::filesystem::path& path, std::string_view bytes) {
    // O_APPEND puts each write at the current end of the file, so earlier entries stay.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) return path.string() + " cannot be opened: " + std::strerror(errno);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        // A signal that came before any byte was written is no failure; the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return path.string() + " cannot be written: " + std::strerror(errno);
        // write may take only a part: with 600 of 1000 bytes written, the view shrinks to the last
        // 400 and the loop goes on.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The caller deletes the topic on the strength of this result, so success must mean more than
    // bytes left in the system's cache.
    if (::fsync(fd.get()) != 0) return path.string() + " cannot be written: " + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

int archive_topic(const AdminContext& context, int number, const std::string& path) {
    // Read once, so the phase test, the closing time and the date given to the entry agree.
    const std::int64_t now = context.clock.now_seconds();
    VoteStore store(context.directory, context.hooks, system_file_calls(), context.clock);
    // A topic's number is its place in the list and can shift as topics come and go, so the later
    // steps go by the slot.
    const std::optional<int> found = slot_of_topic_number(context, store, number);
    if (!found) return kAdminProblem;
    const int slot = *found;
    const std::optional<TopicRecord> shown = store.read_topic(slot);
    // Closed first, under the lock: from then on the counts that are archived are final.
    const SettingsOutcome closed =
        shown ? store.store_topic_settings(slot, *shown,
                                           [&](TopicSettings settings) {
                                               // A topic already closed keeps its own closing time
                                               // and closer; any other is stamped with now and this
                                               // command.
                                               if (topic_phase(settings, now) != TopicPhase::closed) {
                                                   settings.closed_at = now;
                                                   settings.closed_by = "plebix-admin archive";
                                               }
                                               return settings;
                                           })
              : SettingsOutcome{ChangeResult::topic_gone, {}, {}};
    // A topic that could not be read counts as gone, so past this test shown holds a record and
    // may be dereferenced.
    if (closed.result != ChangeResult::stored) {
        context.err << (closed.result == ChangeResult::topic_gone
                            ? "Topic " + std::to_string(number) + " changed meanwhile; nothing was archived"
                            : closed.status.message())
                    << "\n";
        return kAdminProblem;
    }

    // Read after the closing, so the entry and its note are made from the closed topic.
    const auto snapshot = read_topics_for(context);
    if (!snapshot) return kAdminProblem;
    std::vector<ExportedTopic> exported = exported_topics(*snapshot);
    const auto topic = std::find_if(exported.begin(), exported.end(),
                                    [slot](const ExportedTopic& candidate) { return candidate.slot == slot; });
    // The slot may have been emptied or given to another topic since the closing; comparing the
    // texts catches the second case. The test for end comes first, because the result of
    // topic_in_slot is dereferenced unchecked.
    if (topic == exported.end() || snapshot->topic_in_slot(slot)->topic_text != shown->topic_text) {
        context.err << "Topic " << number << " changed meanwhile; nothing was archived\n";
        return kAdminProblem;
    }
    topic->note = final_note(topic->settings);
    BulletinOptions text;
    text.format = BulletinOptions::Format::text;
    text.charset = BulletinOptions::Charset::utf8;
    const std::filesystem::path archive = context.directory / (path.empty() ? std::string(kArchiveFileName) : path);
    std::filesystem::path companion = archive;
    companion += ".jsonl";
    std::optional<std::string> failed =
        append_synced(archive, render_bulletin({*topic}, snapshot_time(now), text) + "\r\n");
    // Runs only when the text entry was written, so the first failure is the one reported.
    if (!failed) failed = append_synced(companion, topic_json(*topic).dump() + "\n");
    if (failed) {
        context.err << *failed << "; the topic was kept (closed)\n";
        return kAdminProblem;
    }

    // Reached only with both files synced; should the deletion fail, the topic is in the archive
    // and in the store.
    const DeleteOutcome deleted = store.store_topic_deletion(slot, *shown);
    if (deleted.result != ChangeResult::stored) {
        context.err << (deleted.status.ok() ? "The topic could not be deleted" : deleted.status.message())
                    << "; it is archived and kept (closed)\n";
        return kAdminProblem;
    }
    context.out << "Archived topic " << number << " (slot " << slot << ") to " << archive.string() << " and "
                << companion.string() << ", and deleted it\n";
    return kAdminSuccess;
}

}  // namespace plebix
