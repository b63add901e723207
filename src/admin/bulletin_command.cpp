/*
 * Reads the results, narrows them to the topics asked for and renders the bulletin in memory, so
 * that a failed read or a bad topic number ends the command before anything is delivered.
 */
#include "admin/bulletin_command.hpp"

#include <algorithm>

#include "admin/admin_command.hpp"
#include "admin/bulletin_layout.hpp"
#include "admin/results_output.hpp"

namespace plebix {

TopicSelection select_topics(const std::vector<ExportedTopic>& topics, const std::vector<int>& numbers) {
    if (numbers.empty()) return {topics, {}};
    TopicSelection selection;
    std::vector<int> taken;
    for (const int number : numbers) {
        // With 3 topics, number 3 takes index 2 and 4 fails. The test against 1 is needed for 0,
        // which would pass the second test and then index before the first element.
        if (number < 1 || static_cast<std::size_t>(number) > topics.size()) {
            return {{},
                    "No topic " + std::to_string(number) + ": " + std::to_string(topics.size()) +
                        (topics.size() == 1 ? " topic is" : " topics are") + " in use"};
        }
        // Asking for 3, 1, 3 gives topics 3 and 1.
        if (std::find(taken.begin(), taken.end(), number) != taken.end()) continue;
        taken.push_back(number);
        selection.topics.push_back(topics[static_cast<std::size_t>(number - 1)]);
    }
    return selection;
}

int write_bulletin(const AdminContext& context, const BulletinOptions& options, const std::string& output_path) {
    const auto results = read_results(context);
    if (!results) return kAdminProblem;
    const TopicSelection selection = select_topics(results->topics, options.topics);
    if (!selection.problem.empty()) {
        context.err << selection.problem << "\n";
        return kAdminProblem;
    }
    return deliver_document(context, render_bulletin(selection.topics, results->taken, options), output_path);
}

}  // namespace plebix
