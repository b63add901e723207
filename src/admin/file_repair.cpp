#include "admin/file_repair.hpp"

#include "store/settings_file.hpp"
#include "store/undoable_writes.hpp"

#include "admin/admin_command.hpp"
#include "admin/file_check.hpp"
#include "admin/vote_tally.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// The choices a choice count that cannot be trusted most likely meant: those up to the
// first without a first line.
std::int16_t choices_with_text(const TopicRecord& topic) {
    std::int16_t count = 0;
    while (count < kMaxChoices && !topic.choices[static_cast<std::size_t>(count)].line1.empty()) ++count;
    return count;
}

std::string change(std::string_view what, int from, int to) {
    return std::string(what) + " " + std::to_string(from) + " -> " + std::to_string(to);
}

void fix_choice_counts(DataSnapshot& snapshot, RepairPlan& plan) {
    for (const int slot : snapshot.topic_slots()) {
        TopicRecord& topic = snapshot.topics[static_cast<std::size_t>(slot)];
        if (topic.choice_count >= 0 && topic.choice_count <= kMaxChoices) continue;
        const std::int16_t count = choices_with_text(topic);
        plan.fixes.push_back(
            {FieldFix::File::topics, topic_position(slot) + topic_offset::kChoiceCount, count,
             topic_label(snapshot, slot) + ": " + change("choice count", topic.choice_count, count)});
        topic.choice_count = count;
    }
}

void clear_faulty_votes(DataSnapshot& snapshot, RepairPlan& plan) {
    for (std::size_t index = 0; index < snapshot.users.size(); ++index) {
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            std::int16_t& vote = snapshot.users[index].vote[static_cast<std::size_t>(slot)];
            const auto fault = vote_fault(vote, snapshot.topic_in_slot(slot));
            if (!fault) continue;
            plan.fixes.push_back({FieldFix::File::users, user_position(index) + vote_offset(slot), 0,
                                  user_label(snapshot, index) + ": vote " + std::to_string(vote) +
                                      " for slot " + std::to_string(slot) + " cleared: " + *fault});
            vote = 0;
        }
    }
}

void recount(const DataSnapshot& snapshot, RepairPlan& plan) {
    const auto tally = tally_votes(snapshot);
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& topic = *snapshot.topic_in_slot(slot);
        const SlotTally& counted = tally[static_cast<std::size_t>(slot)];
        const std::string label = topic_label(snapshot, slot);
        for (int c = 0; c < kMaxChoices; ++c) {
            const std::int16_t stored = topic.choices[static_cast<std::size_t>(c)].votes;
            const auto wanted = static_cast<std::int16_t>(counted.choice_votes[static_cast<std::size_t>(c)]);
            if (stored == wanted) continue;
            plan.fixes.push_back(
                {FieldFix::File::topics, topic_position(slot) + choice_votes_offset(c), wanted,
                 label + ": " + change("choice " + std::to_string(c + 1) + " votes", stored, wanted)});
        }
        const auto voters = static_cast<std::int16_t>(counted.voters);
        if (topic.total_votes != voters) {
            plan.fixes.push_back({FieldFix::File::topics, topic_position(slot) + topic_offset::kTotalVotes,
                                  voters, label + ": " + change("total_votes", topic.total_votes, voters)});
        }
    }
}

bool write_fix(HeldDataFiles& files, const FieldFix& fix) {
    SharedFile& file = fix.file == FieldFix::File::topics ? *files.topics : *files.users;
    return file.write_at(fix.offset, int16_bytes(fix.value)).ok();
}

}  // namespace

RepairPlan plan_repair(const DataSnapshot& snapshot) {
    RepairPlan plan;
    for (const auto& lines : {file_shape_problems(snapshot), duplicate_caller_problems(snapshot),
                              empty_choice_problems(snapshot)}) {
        for (const std::string& line : lines) plan.left_alone.push_back(line + "; left as it is");
    }
    DataSnapshot repaired = snapshot;
    fix_choice_counts(repaired, plan);
    clear_faulty_votes(repaired, plan);
    recount(repaired, plan);
    return plan;
}

namespace {

// VOTES.EXT mended under VOTES.DAT's lock: a damaged file set aside whole and made anew
// with nothing set, and records that belong to no topic now in their slot cleared.
// Returns false when something could not be done (said on err); says each change on out.
bool repair_settings(const AdminContext& context, HeldDataFiles& files, const DataSnapshot& snapshot,
                     bool& changed) {
    SettingsFile& settings = files.settings;
    const std::string name(kSettingsFileName);
    if (settings.state == SettingsFile::State::damaged) {
        if (!settings.unreadable.ok()) {
            context.err << settings.damage << "; not repaired\n";
            return false;
        }
        std::error_code error;
        std::filesystem::rename(context.directory / name, context.directory / (name + ".damaged"), error);
        if (error) {
            context.err << name << ": cannot be set aside: " << error.message() << "\n";
            return false;
        }
        settings = read_settings_file(context.directory, Access::read_write, context.hooks, system_file_calls(), true);
        if (settings.state != SettingsFile::State::sound) {
            context.err << settings.damage << "\n";
            return false;
        }
        context.out << snapshot.settings_damage << ": set aside as " << name
                    << ".damaged and made anew with no settings\n";
        changed = true;
        return true;
    }
    if (settings.state != SettingsFile::State::sound) return true;
    UndoableWrites writes;
    bool cleared = false;
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        const TopicSettings& stored = settings.slots[static_cast<std::size_t>(slot)];
        if (stored == TopicSettings{}) continue;
        const TopicRecord* topic = snapshot.topic_in_slot(slot);
        if (topic != nullptr && stored.guard == settings_guard(*topic)) continue;
        if (!write_slot_settings(writes, settings, slot, TopicSettings{}).ok()) {
            context.err << name << ": cannot be written\n";
            return false;
        }
        context.out << name << ": " << topic_label(snapshot, slot) << ": cleared the settings of a topic no longer there\n";
        cleared = true;
    }
    if (cleared && !settings.file->sync().ok()) {
        context.err << name << ": cannot be synced to the disk\n";
        return false;
    }
    changed = changed || cleared;
    return true;
}

}  // namespace

int repair_data_files(const AdminContext& context) {
    HeldDataFiles files = hold_data_files(context.directory, Access::read_write, context.hooks, true);
    if (!files.status.ok()) {
        context.err << files.status.message() << "\n";
        return kAdminProblem;
    }
    const SnapshotRead read = read_snapshot(files);
    if (!read.snapshot) {
        context.err << read.status.message() << "\n";
        return kAdminProblem;
    }
    if (read.snapshot->topics.empty()) {
        // Without topics every stored vote would look void; clearing them all is not a repair.
        context.err << kTopicFileName << ": " << (files.topics ? "holds no whole record" : "missing")
                    << "; nothing repaired\n";
        return kAdminProblem;
    }
    if (!files.users) {
        // A recount from no file at all would set every count to 0, and a restored file
        // could not bring them back.
        context.err << kUserFileName << ": missing; nothing repaired\n";
        return kAdminProblem;
    }
    const RepairPlan plan = plan_repair(*read.snapshot);
    if (!plan.fixes.empty()) {
        // A VOTES.DAT of part records may be no board file at all (a symlink to another
        // kind of file, say): the door writes nothing into it and neither does a repair,
        // not even into USER_IDX.DAT, whose votes would be judged against topics that are
        // none. A plan with nothing to write is still said as usual.
        const FileStatus refusal = topic_file_write_refusal(*files.topics);
        if (!refusal.ok()) {
            context.err << refusal.message() << "; nothing repaired\n";
            return kAdminProblem;
        }
    }
    for (const std::string& line : plan.left_alone) context.out << line << "\n";
    for (const FieldFix& fix : plan.fixes) {
        if (!write_fix(files, fix)) {
            context.err << (fix.file == FieldFix::File::topics ? kTopicFileName : kUserFileName)
                        << ": cannot be written; the repair stopped before: " << fix.line << "\n";
            return kAdminProblem;
        }
        context.out << fix.line << "\n";
    }
    if ((files.topics && !files.topics->sync().ok()) || (files.users && !files.users->sync().ok())) {
        context.err << "The changes could not be synced to the disk\n";
        return kAdminProblem;
    }
    bool settings_changed = false;
    if (!repair_settings(context, files, *read.snapshot, settings_changed)) return kAdminProblem;
    if (plan.fixes.empty() && !settings_changed) context.out << "Nothing needed changing.\n";
    return kAdminSuccess;
}

}  // namespace plebix
