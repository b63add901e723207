#include "admin/file_check.hpp"

#include <unordered_map>

#include "admin/vote_tally.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

std::string fragment_problem(std::string_view file_name, std::uint64_t size, std::size_t record_size) {
    return std::string(file_name) + ": " + std::to_string(size % record_size) +
           " bytes after the last whole record";
}

// "1 vote", "2 votes".
std::string counted(int count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

void append(std::vector<std::string>& to, std::vector<std::string> lines) {
    to.insert(to.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

std::vector<std::string> count_problems(const DataSnapshot& snapshot) {
    std::vector<std::string> problems;
    const auto tally = tally_votes(snapshot);
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& topic = *snapshot.topic_in_slot(slot);
        const SlotTally& tallied = tally[static_cast<std::size_t>(slot)];
        const std::string label = topic_label(snapshot, slot);
        if (topic.choice_count < 0 || topic.choice_count > kMaxChoices) {
            problems.push_back(label + ": choice count " + std::to_string(topic.choice_count) +
                               " is outside 0-" + std::to_string(kMaxChoices));
        }
        int sum = 0;
        for (int c = 0; c < kMaxChoices; ++c) {
            const int votes = topic.choices[static_cast<std::size_t>(c)].votes;
            const int in_users = tallied.choice_votes[static_cast<std::size_t>(c)];
            const std::string choice = label + ": choice " + std::to_string(c + 1);
            if (c < topic.defined_choices()) sum += votes;
            if (votes < 0) {
                problems.push_back(choice + " has a count of " + std::to_string(votes));
            } else if (c >= topic.defined_choices() && votes != 0) {
                problems.push_back(choice + " is not defined but has a count of " + std::to_string(votes));
            } else if (votes != in_users) {
                problems.push_back(choice + " has a count of " + std::to_string(votes) + ", " +
                                   std::string(kUserFileName) + " has " + counted(in_users, "vote") +
                                   " for it");
            }
        }
        if (sum != topic.total_votes) {
            problems.push_back(label + ": choice counts add up to " + std::to_string(sum) +
                               ", total_votes is " + std::to_string(topic.total_votes));
        }
        if (topic.total_votes != tallied.voters) {
            problems.push_back(label + ": total_votes is " + std::to_string(topic.total_votes) + ", " +
                               std::string(kUserFileName) + " has votes from " +
                               counted(tallied.voters, "caller"));
        }
    }
    return problems;
}

std::vector<std::string> vote_problems(const DataSnapshot& snapshot) {
    std::vector<std::string> problems;
    for (std::size_t index = 0; index < snapshot.users.size(); ++index) {
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            const std::int16_t vote = snapshot.users[index].vote[static_cast<std::size_t>(slot)];
            if (const auto fault = vote_fault(vote, snapshot.topic_in_slot(slot))) {
                problems.push_back(user_label(snapshot, index) + ": vote " + std::to_string(vote) +
                                   " for slot " + std::to_string(slot) + ": " + *fault);
            }
        }
    }
    return problems;
}

}  // namespace

std::vector<std::string> file_shape_problems(const DataSnapshot& snapshot) {
    std::vector<std::string> problems;
    if (!snapshot.topic_file.present) {
        problems.push_back(std::string(kTopicFileName) + ": missing (plebix-admin init creates it)");
        return problems;
    }
    const std::uint64_t records = snapshot.topic_file.size / kTopicRecordSize;
    if (records != kMaxTopics) {
        problems.push_back(std::string(kTopicFileName) + ": " + std::to_string(records) + " records, not " +
                           std::to_string(kMaxTopics));
    }
    if (snapshot.topic_file.size % kTopicRecordSize != 0) {
        problems.push_back(fragment_problem(kTopicFileName, snapshot.topic_file.size, kTopicRecordSize));
    }
    if (snapshot.user_file.size % kUserRecordSize != 0) {
        problems.push_back(fragment_problem(kUserFileName, snapshot.user_file.size, kUserRecordSize));
    }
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

std::vector<std::string> duplicate_caller_problems(const DataSnapshot& snapshot) {
    std::vector<std::string> problems;
    // Each record's caller is looked up once, so a file of many callers takes time in
    // proportion to its records, not to their pairs.
    std::unordered_map<std::string, std::size_t> first_record;
    first_record.reserve(snapshot.users.size());
    for (std::size_t index = 0; index < snapshot.users.size(); ++index) {
        const UserRecord& user = snapshot.users[index];
        const auto [found, added] = first_record.try_emplace(caller_key(user.first_name, user.last_name), index);
        if (!added) {
            problems.push_back(user_label(snapshot, index) + " is the same caller as record " +
                               std::to_string(found->second + 1));
        }
    }
    return problems;
}

std::vector<std::string> settings_problems(const DataSnapshot& snapshot) {
    if (snapshot.settings_state == SettingsFile::State::damaged) {
        return {snapshot.settings_damage + "; callers see no settings (plebix-admin repair rebuilds it)"};
    }
    std::vector<std::string> problems;
    if (snapshot.settings_state != SettingsFile::State::sound) return problems;
    const std::string file(kSettingsFileName);
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        const TopicSettings& stored = snapshot.slot_settings[static_cast<std::size_t>(slot)];
        if (stored == TopicSettings{}) continue;
        const std::string label = file + ": " + topic_label(snapshot, slot);
        const TopicRecord* topic = snapshot.topic_in_slot(slot);
        if (topic == nullptr || stored.guard != settings_guard(*topic)) {
            problems.push_back(label + ": settings of a topic no longer there (their guard does not match); "
                                       "ignored");
            continue;
        }
        if (stored.opens_at != 0 && stored.closes_at != 0 && stored.opens_at >= stored.closes_at) {
            problems.push_back(label + ": closes at " + std::to_string(stored.closes_at) + ", not after it opens at " +
                               std::to_string(stored.opens_at));
        }
    }
    return problems;
}

std::vector<std::string> find_problems(const DataSnapshot& snapshot) {
    std::vector<std::string> problems = file_shape_problems(snapshot);
    append(problems, settings_problems(snapshot));
    append(problems, empty_choice_problems(snapshot));
    append(problems, count_problems(snapshot));
    append(problems, vote_problems(snapshot));
    append(problems, duplicate_caller_problems(snapshot));
    return problems;
}

std::vector<std::string> check_data_files(const std::filesystem::path& directory, StorageHooks& hooks) {
    SnapshotRead read;
    {
        const HeldDataFiles files = hold_data_files(directory, Access::read_only, hooks, true);
        if (!files.status.ok()) return {files.status.message()};
        read = read_snapshot(files);
    }
    // The locks are gone: the nodes go on while the picture is searched.
    if (!read.snapshot) return {read.status.message()};
    return find_problems(*read.snapshot);
}

}  // namespace plebix
