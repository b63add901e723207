#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/admin_context.hpp"
#include "admin/exported_topics.hpp"
#include "admin/results_options.hpp"

namespace plebix {

// The bulletin command: the results of the topics in use, or of those options.topics
// names, read under VOTES.DAT's lock, to out or to output_path (see deliver_document).
int write_bulletin(const AdminContext& context, const BulletinOptions& options, const std::string& output_path);

// The topics numbers names, in that order, each once. Fails naming the first number no
// topic in use has.
struct TopicSelection {
    std::vector<ExportedTopic> topics;
    std::string problem;
};
TopicSelection select_topics(const std::vector<ExportedTopic>& topics, const std::vector<int>& numbers);

}  // namespace plebix
