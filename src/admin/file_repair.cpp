#include "admin/file_repair.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "admin/admin_command.hpp"
#include "admin/caller_units.hpp"
#include "admin/file_check.hpp"
#include "admin/topic_file_tail.hpp"
#include "admin/user_file_survey.hpp"
#include "admin/vote_tally.hpp"
#include "store/change_journal.hpp"
#include "store/settings_file.hpp"
#include "store/undoable_writes.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// One 16-bit field of VOTES.DAT a repair rewrites, and the line telling the sysop why.
struct TopicFix {
    std::uint64_t offset = 0;
    std::int16_t value = 0;
    std::string line;
};

// The choices a choice count that cannot be trusted most likely meant: those up to the
// first without a first line.
std::int16_t choices_with_text(const TopicRecord& topic) {
    std::int16_t count = 0;
    while (count < kMaxChoices && !topic.choices[static_cast<std::size_t>(count)].line1.empty()) ++count;
    return count;
}

std::string change(std::string_view what, int from, std::int64_t to) {
    return std::string(what) + " " + std::to_string(from) + " -> " + std::to_string(to);
}

std::vector<TopicFix> fix_choice_counts(DataSnapshot& snapshot) {
    std::vector<TopicFix> fixes;
    for (const int slot : snapshot.topic_slots()) {
        TopicRecord& topic = snapshot.topics[static_cast<std::size_t>(slot)];
        if (topic.choice_count >= 0 && topic.choice_count <= kMaxChoices) continue;
        const std::int16_t count = choices_with_text(topic);
        fixes.push_back({topic_position(slot) + topic_offset::kChoiceCount, count,
                         topic_label(snapshot, slot) + ": " + change("choice count", topic.choice_count, count)});
        topic.choice_count = count;
    }
    return fixes;
}

// A count past what the field holds is stored as the most it holds, and said as it is.
std::int16_t stored_count(std::int64_t count) {
    return static_cast<std::int16_t>(std::min<std::int64_t>(count, INT16_MAX));
}

std::vector<TopicFix> recount(const DataSnapshot& snapshot, const UserFileSurvey& survey) {
    std::vector<TopicFix> fixes;
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& topic = *snapshot.topic_in_slot(slot);
        const SlotTally& counted = survey.tally[static_cast<std::size_t>(slot)];
        const std::string label = topic_label(snapshot, slot);
        for (int c = 0; c < kMaxChoices; ++c) {
            const std::int16_t stored = topic.choices[static_cast<std::size_t>(c)].votes;
            const std::int64_t wanted = counted.choice_votes[static_cast<std::size_t>(c)];
            if (stored == wanted) continue;
            fixes.push_back({topic_position(slot) + choice_votes_offset(c), stored_count(wanted),
                             label + ": " + change("choice " + std::to_string(c + 1) + " votes", stored, wanted)});
        }
        if (topic.total_votes != counted.voters) {
            fixes.push_back({topic_position(slot) + topic_offset::kTotalVotes, stored_count(counted.voters),
                             label + ": " + change("total_votes", topic.total_votes, counted.voters)});
        }
    }
    return fixes;
}

bool write_topic_fixes(const AdminContext& context, SharedFile& topics, const std::vector<TopicFix>& fixes) {
    for (const TopicFix& fix : fixes) {
        if (!topics.write_at(fix.offset, int16_bytes(fix.value)).ok()) {
            context.err << kTopicFileName << ": cannot be written; the repair stopped before: " << fix.line << "\n";
            return false;
        }
        context.out << fix.line << "\n";
    }
    return true;
}

// The second pass: every faulty vote set to 0 where it lies, one line for each vote of a unit.
bool clear_faulty_votes(const AdminContext& context, SharedFile& users, const DataSnapshot& repaired) {
    const VoteRules rules(repaired);
    std::array<SlotTally, kMaxTopics> unused{};
    bool stopped = false;
    const FileStatus read = each_caller_unit(users, [&](const CallerUnit& unit) {
        rules.sort_votes(unit.image, 1, unused, [&](int slot, std::int16_t vote, const std::string& why) {
            if (stopped) return;
            const std::string line = unit_label(unit) + ": vote " + std::to_string(vote) + " for slot " +
                                     std::to_string(slot) + " cleared: " + why;
            for (std::int64_t record = unit.first; record < unit.first + unit.count && !stopped; ++record) {
                stopped = !users.write_at(user_position(record) + vote_offset(slot), int16_bytes(0)).ok();
            }
            if (stopped) {
                context.err << kUserFileName << ": cannot be written; the repair stopped before: " << line << "\n";
            } else {
                context.out << line << "\n";
            }
        });
    });
    if (!read.ok() && !stopped) {
        context.err << read.message() << "; the repair stopped\n";
        return false;
    }
    return !stopped;
}

// What lies past the whole records (or past the 50th) goes aside first, so that VOTES.DAT
// is a file the recount may write into; the snapshot is then read again without it.
bool put_tail_aside(const AdminContext& context, HeldDataFiles& files, SnapshotRead& read) {
    const TopicFileTail tail = topic_file_tail(*files.topics);
    if (!tail.present()) return true;
    if (!kept_records_read_as_topics(*files.topics, tail)) {
        const FileStatus refusal = topic_file_write_refusal(*files.topics);
        context.err << (refusal.ok() ? std::string(kTopicFileName) + ": its records do not read as topic records"
                                     : refusal.message())
                    << "; nothing repaired\n";
        return false;
    }
    const PutAside done =
        put_aside_topic_tail(*files.topics, tail, context.directory, context.calls, context.clock.now_seconds());
    if (!done.status.ok()) {
        context.err << done.status.message() << "; nothing repaired\n";
        return false;
    }
    context.out << done.line << "\n";
    read = read_snapshot(files);
    if (!read.snapshot) context.err << read.status.message() << "\n";
    return read.snapshot.has_value();
}

}  // namespace

namespace {

// VOTES.EXT mended under VOTES.DAT's lock: a damaged file set aside whole and made anew
// with nothing set, and records that belong to no topic now in their slot cleared.
// Returns false when something could not be done (said on err); says each change on out.
bool repair_settings(const AdminContext& context, HeldDataFiles& files, const DataSnapshot& snapshot, bool& changed) {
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
        context.out << name << ": " << topic_label(snapshot, slot)
                    << ": cleared the settings of a topic no longer there\n";
        cleared = true;
    }
    if (cleared) {
        // One change through the journal, as the door's changes to the file are made.
        FileStatus status;
        std::optional<ChangeJournal> journal = ChangeJournal::open(*files.topics, context.calls, status);
        JournalFiles held(context.directory, context.hooks, context.calls);
        for (std::optional<SharedFile>* file : {&files.topics, &files.users, &settings.file}) {
            if (*file) held.hold(**file);
        }
        if (!journal || writes.apply(*journal, held, status) != ChangeResult::stored) {
            context.err << status.message() << "\n";
            return false;
        }
    }
    changed = changed || cleared;
    return true;
}

}  // namespace

int repair_data_files(const AdminContext& context) {
    HeldDataFiles files = hold_data_files(context.directory, Access::read_write, context.hooks, true, context.calls);
    if (!files.status.ok()) {
        context.err << files.status.message() << "\n";
        return kAdminProblem;
    }
    SnapshotRead read = read_snapshot(files);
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
    DataSnapshot repaired = *read.snapshot;
    const std::vector<TopicFix> count_fixes = fix_choice_counts(repaired);
    UserFileSurvey survey;
    if (const FileStatus surveyed = survey_user_file(*files.users, repaired, survey); !surveyed.ok()) {
        context.err << surveyed.message() << "\n";
        return kAdminProblem;
    }
    if (survey.misalignment) {
        // Past that place the "votes" are bytes of other fields, names among them: clearing
        // them would destroy what putting the records back in line could save.
        context.err << *survey.misalignment << "; nothing repaired\n";
        return kAdminProblem;
    }
    // The snapshot holds the same topics without the tail: only the file's length changes.
    if (!put_tail_aside(context, files, read)) return kAdminProblem;
    const std::vector<TopicFix> recounts = recount(repaired, survey);
    if (!count_fixes.empty() || survey.faulty_votes > 0 || !recounts.empty()) {
        // A VOTES.DAT of part records may be no board file at all (a symlink to another
        // kind of file, say): the door writes nothing into it and neither does a repair,
        // not even into USER_IDX.DAT, whose votes would be judged against topics that are
        // none. A repair with nothing to write is still said as usual.
        const FileStatus refusal = topic_file_write_refusal(*files.topics);
        if (!refusal.ok()) {
            context.err << refusal.message() << "; nothing repaired\n";
            return kAdminProblem;
        }
    }
    const auto left_alone = [&context](std::string_view line) { context.out << line << "; left as it is\n"; };
    for (const std::string& line : file_shape_problems(*read.snapshot, survey)) left_alone(line);
    survey.duplicate_lines.each(left_alone);
    for (const std::string& line : empty_choice_problems(*read.snapshot)) left_alone(line);

    if (!write_topic_fixes(context, *files.topics, count_fixes) ||
        !clear_faulty_votes(context, *files.users, repaired) || !write_topic_fixes(context, *files.topics, recounts))
        return kAdminProblem;
    if (!files.topics->sync().ok() || !files.users->sync().ok()) {
        context.err << "The changes could not be synced to the disk\n";
        return kAdminProblem;
    }
    bool settings_changed = false;
    if (!repair_settings(context, files, *read.snapshot, settings_changed)) return kAdminProblem;
    if (count_fixes.empty() && survey.faulty_votes == 0 && recounts.empty() && !settings_changed) {
        context.out << "Nothing needed changing.\n";
    }
    return kAdminSuccess;
}

}  // namespace plebix
