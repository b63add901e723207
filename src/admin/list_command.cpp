/*
 * Reads the topics as one snapshot, prints them as a numbered table, and turns such a number back
 * into a slot. The listing counts positions in topic_slots(), the lookup positions in
 * topics_in_use(), so both must keep the same order for a number to mean the same topic. A
 * failure's reason goes to err before the caller gets an empty optional.
 */
#include "admin/list_command.hpp"

#include <iomanip>

#include "admin/admin_command.hpp"
#include "admin/readable_text.hpp"
#include "admin/settings_summary.hpp"
#include "store/vote_store.hpp"

namespace plebix {

std::optional<DataSnapshot> read_topics_for(const AdminContext& context) {
    const HeldDataFiles files = hold_data_files(context.directory, Access::read_only, context.hooks, false);
    if (!files.status.ok()) {
        context.err << files.status.message() << "\n";
        return std::nullopt;
    }
    if (!files.topics) {
        context.err << kTopicFileName << ": missing (plebix-admin init creates it)\n";
        return std::nullopt;
    }
    SnapshotRead read = read_snapshot(files);
    if (!read.snapshot) context.err << read.status.message() << "\n";
    return std::move(read.snapshot);
}

void write_topic_list(const DataSnapshot& snapshot, std::ostream& out) {
    const std::vector<int> slots = snapshot.topic_slots();
    if (slots.empty()) {
        out << "No topics in use.\n";
        return;
    }
    out << " No. Slot Votes Topic\n";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Dereferenced unchecked: the slot comes from this same snapshot's topic_slots().
        const TopicRecord& topic = *snapshot.topic_in_slot(slots[i]);
        out << std::setw(4) << i + 1 << std::setw(5) << slots[i] << std::setw(6) << sum_choice_votes(topic) << " "
            << readable_text(topic.topic_text) << "\n";
        const std::string settings = settings_summary(snapshot.settings_of(slots[i]));
        // 16 spaces are the columns before the text, 4 + 5 + 6 and one blank, so settings line up
        // under it.
        if (!settings.empty()) out << std::string(16, ' ') << settings << "\n";
    }
}

std::string no_such_topic(int number, std::size_t in_use) {
    return "There is no topic " + std::to_string(number) + " (" + std::to_string(in_use) + " in use)";
}

std::optional<int> slot_of_topic_number(const AdminContext& context, VoteStore& store, int number) {
    const std::vector<ActiveIdxEntry> topics = store.topics_in_use();
    // With 3 topics, 1 to 3 pass and 3 reads index 2. Zero needs the test of its own: it is not
    // above the size, and number - 1 would index outside the vector.
    if (number < 1 || static_cast<std::size_t>(number) > topics.size()) {
        context.err << no_such_topic(number, topics.size()) << "\n";
        return std::nullopt;
    }
    return topics[static_cast<std::size_t>(number - 1)].slot;
}

int run_list_command(const AdminContext& context) {
    const auto snapshot = read_topics_for(context);
    if (!snapshot) return kAdminProblem;
    write_topic_list(*snapshot, context.out);
    return kAdminSuccess;
}

}  // namespace plebix
