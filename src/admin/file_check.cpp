/*
 * Checks the data files against each other and reports each inconsistency as a line of text,
 * changing nothing. check_data_files holds the files while it takes a snapshot of the topics and
 * surveys the callers' records, lets them go, and then has the other functions compare the two
 * results in memory. The functions that return lists depend only on what they are passed, so they
 * can also be run on a snapshot taken elsewhere.
 */
#include "admin/file_check.hpp"

#include "admin/time_argument.hpp"
#include "admin/vote_tally.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

// With a size of 250 and records of 100, this says 50 bytes are left over. Callers ask only when
// the remainder is not 0.
std::string fragment_problem(std::string_view file_name, std::uint64_t size, std::size_t record_size) {
    return std::string(file_name) + ": " + std::to_string(size % record_size) + " bytes after the last whole record";
}

// "1 vote", "2 votes".
std::string counted(std::int64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// Compares three sources for each topic: the counts per choice, total_votes, and the votes tallied
// from the callers' records. With choice counts 3 and 2, total_votes 6 and 5 voters, the choices
// may all agree while total_votes gets two lines, one against the sum and one against the voters.
std::vector<std::string> count_problems(const DataSnapshot& snapshot, const UserFileSurvey& survey) {
    std::vector<std::string> problems;
    const auto& tally = survey.tally;
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& topic = *snapshot.topic_in_slot(slot);
        const SlotTally& tallied = tally[static_cast<std::size_t>(slot)];
        const std::string label = topic_label(snapshot, slot);
        if (topic.choice_count < 0 || topic.choice_count > kMaxChoices) {
            problems.push_back(label + ": choice count " + std::to_string(topic.choice_count) + " is outside 0-" +
                               std::to_string(kMaxChoices));
        }
        int sum = 0;
        // Runs over the whole array, not just the defined choices, because a count left behind in
        // an unused entry is a fault too.
        for (int c = 0; c < kMaxChoices; ++c) {
            const int votes = topic.choices[static_cast<std::size_t>(c)].votes;
            const std::int64_t in_users = tallied.choice_votes[static_cast<std::size_t>(c)];
            const std::string choice = label + ": choice " + std::to_string(c + 1);
            // Only defined choices enter the sum; a stray count further on gets its own line
            // below.
            if (c < topic.defined_choices()) sum += votes;
            // The order of the tests gives each choice at most one line, the first that applies: a
            // negative count is not also reported as differing from the tally.
            if (votes < 0) {
                problems.push_back(choice + " has a count of " + std::to_string(votes));
            } else if (c >= topic.defined_choices() && votes != 0) {
                problems.push_back(choice + " is not defined but has a count of " + std::to_string(votes));
            } else if (votes != in_users) {
                problems.push_back(choice + " has a count of " + std::to_string(votes) + ", " +
                                   std::string(kUserFileName) + " has " + counted(in_users, "vote") + " for it");
            }
        }
        if (sum != topic.total_votes) {
            problems.push_back(label + ": choice counts add up to " + std::to_string(sum) + ", total_votes is " +
                               std::to_string(topic.total_votes));
        }
        if (topic.total_votes != tallied.voters) {
            problems.push_back(label + ": total_votes is " + std::to_string(topic.total_votes) + ", " +
                               std::string(kUserFileName) + " has votes from " + counted(tallied.voters, "caller"));
        }
    }
    return problems;
}

}  // namespace

std::vector<std::string> file_shape_problems(const DataSnapshot& snapshot, const UserFileSurvey& survey) {
    std::vector<std::string> problems;
    // Whole records only; a part record at the end is left to the remainder test below, so a file
    // of 51 and a half records gets both lines.
    const std::uint64_t records = snapshot.topic_file.size / kTopicRecordSize;
    if (!snapshot.topic_file.present) {
        problems.push_back(std::string(kTopicFileName) + ": missing (plebix-admin init creates it)");
    } else if (records != kMaxTopics) {
        problems.push_back(std::string(kTopicFileName) + ": " + std::to_string(records) + " records, not " +
                           std::to_string(kMaxTopics) +
                           (records > kMaxTopics ? " (plebix-admin repair puts those past the 50th aside)" : ""));
    }
    if (snapshot.topic_file.size % kTopicRecordSize != 0) {
        problems.push_back(fragment_problem(kTopicFileName, snapshot.topic_file.size, kTopicRecordSize) +
                           " (plebix-admin repair puts them aside)");
    }
    // A size of 0 leaves no remainder, so a USER_IDX.DAT that is missing or empty adds no line
    // here.
    if (snapshot.user_file.size % kUserRecordSize != 0) {
        problems.push_back(fragment_problem(kUserFileName, snapshot.user_file.size, kUserRecordSize));
    }
    if (survey.misalignment) problems.push_back(*survey.misalignment);
    return problems;
}

std::vector<std::string> empty_choice_problems(const DataSnapshot& snapshot) {
    std::vector<std::string> problems;
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& topic = *snapshot.topic_in_slot(slot);
        // A count out of range is reported as such; the empty choices it would define are its doing.
        if (topic.choice_count > kMaxChoices) continue;
        for (int c = 0; c < topic.defined_choices(); ++c) {
            if (topic.choices[static_cast<std::size_t>(c)].line1.empty()) {
                problems.push_back(topic_label(snapshot, slot) + ": choice " + std::to_string(c + 1) +
                                   " has an empty first line");
            }
        }
    }
    return problems;
}

std::vector<std::string> settings_problems(const DataSnapshot& snapshot) {
    // A damaged file gives this one line and no more, as its slots can't be judged.
    if (snapshot.settings_state == SettingsFile::State::damaged) {
        return {snapshot.settings_damage + "; callers see no settings (plebix-admin repair rebuilds it)"};
    }
    std::vector<std::string> problems;
    if (snapshot.settings_state != SettingsFile::State::sound) return problems;
    const std::string file(kSettingsFileName);
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        const TopicSettings& stored = snapshot.slot_settings[static_cast<std::size_t>(slot)];
        // A slot with nothing set has no guard to compare, so it is passed over before the guard
        // test.
        if (stored == TopicSettings{}) continue;
        const std::string label = file + ": " + topic_label(snapshot, slot);
        const TopicRecord* topic = snapshot.topic_in_slot(slot);
        // The null test must come first, since settings_guard needs a topic. Settings that fail
        // here skip the test of their times, because they are ignored anyway.
        if (topic == nullptr || stored.guard != settings_guard(*topic)) {
            problems.push_back(label +
                               ": settings of a topic no longer there (their guard does not match); "
                               "ignored");
            continue;
        }
        // 0 means no time, so the order matters only when both are set. Equal times are reported
        // too: the topic would close the moment it opens.
        if (stored.opens_at != 0 && stored.closes_at != 0 && stored.opens_at >= stored.closes_at) {
            problems.push_back(label + ": closes " + time_argument_text(stored.closes_at) + ", not after it opens " +
                               time_argument_text(stored.opens_at) + "; it never opens");
        }
    }
    return problems;
}

std::int64_t check_data_files(const std::filesystem::path& directory, StorageHooks& hooks,
                              const std::function<void(std::string_view)>& line) {
    SnapshotRead read;
    UserFileSurvey survey;
    {
        // Lives only in this block, and its end releases the files. What is used afterwards has to
        // be in read or survey, which are declared outside for that reason.
        const HeldDataFiles files = hold_data_files(directory, Access::read_only, hooks, true);
        if (!files.status.ok()) {
            line(files.status.message());
            return 1;
        }
        read = read_snapshot(files);
        if (read.snapshot && files.users) {
            // A failed survey throws away the good snapshot as well, so that counts are never
            // compared with a tally that stopped halfway; the read error becomes the only line.
            if (FileStatus surveyed = survey_user_file(*files.users, *read.snapshot, survey); !surveyed.ok())
                read = {std::nullopt, std::move(surveyed)};
        }
    }
    // The locks are gone: the nodes go on while the lines are made.
    if (!read.snapshot) {
        line(read.status.message());
        return 1;
    }
    std::int64_t lines = 0;
    // Every line from here on goes through say, which keeps the returned number equal to the lines
    // passed on.
    const auto say = [&](std::string_view problem) {
        line(problem);
        ++lines;
    };
    // The braced list builds all four results before the first line is said, and its order is the
    // order of the report.
    for (const auto& problems : {file_shape_problems(*read.snapshot, survey), settings_problems(*read.snapshot),
                                 empty_choice_problems(*read.snapshot), count_problems(*read.snapshot, survey)}) {
        for (const std::string& problem : problems) say(problem);
    }
    survey.vote_lines.each(say);
    survey.duplicate_lines.each(say);
    return lines;
}

std::vector<std::string> check_data_files(const std::filesystem::path& directory, StorageHooks& hooks) {
    std::vector<std::string> problems;
    // The text is copied into the vector because a string_view need not outlive the call. The
    // returned number is dropped, as it equals the vector's size.
    check_data_files(directory, hooks, [&problems](std::string_view line) { problems.emplace_back(line); });
    return problems;
}

}  // namespace plebix
