/*
 * Prints one topic in full for the sysop. The topics are read into a snapshot and turned into the
 * exported list, and number picks from that list; a failed read or a number outside it returns
 * kAdminProblem before the topic is printed.
 */
#include "admin/show_command.hpp"

#include <iomanip>

#include "admin/admin_command.hpp"
#include "admin/exported_topics.hpp"
#include "admin/list_command.hpp"
#include "admin/settings_summary.hpp"

namespace plebix {

int show_topic(const AdminContext& context, int number) {
    const auto snapshot = read_topics_for(context);
    if (!snapshot) return kAdminProblem;
    const std::vector<ExportedTopic> topics = exported_topics(*snapshot);
    // The lower bound comes first, so the cast to an unsigned type never meets a negative number,
    // and number - 1 below is a valid index.
    if (number < 1 || static_cast<std::size_t>(number) > topics.size()) {
        context.err << no_such_topic(number, topics.size()) << "\n";
        return kAdminProblem;
    }
    const ExportedTopic& topic = topics[static_cast<std::size_t>(number - 1)];
    std::ostream& out = context.out;
    out << "Topic " << topic.number << " (slot " << topic.slot << "): " << topic.text << "\n"
        << "Creator: " << topic.creator << "\n"
        << "Callers may add choices: " << (topic.allow_add ? "yes" : "no") << "\n"
        << "Votes: " << topic.total_votes << "\n";
    if (const std::string settings = settings_summary(topic.settings); !settings.empty()) {
        out << "Settings: " << settings << "\n";
    }
    if (topic.choices.empty()) {
        out << "No choices.\n";
        return kAdminSuccess;
    }
    out << " No. Votes    % Choice\n";
    for (const ExportedChoice& choice : topic.choices) {
        out << std::setw(4) << choice.number << std::setw(6) << choice.votes << std::setw(5) << choice.percent << " "
            << choice.line1 << "\n";
        // Sixteen spaces put the second line under the first: 4 columns for the number, 6 for
        // votes, 5 for the share and one blank.
        if (!choice.line2.empty()) out << std::string(16, ' ') << choice.line2 << "\n";
    }
    return kAdminSuccess;
}

}  // namespace plebix
