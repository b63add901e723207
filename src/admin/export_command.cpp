#include "admin/export_command.hpp"

#include <nlohmann/json.hpp>

#include "admin/admin_command.hpp"
#include "admin/list_command.hpp"
#include "admin/readable_text.hpp"
#include "admin/settings_summary.hpp"

namespace plebix {
namespace {

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void write_csv_row(std::ostream& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << csv_field(fields[i]);
    out << "\r\n";
}

}  // namespace

nlohmann::ordered_json topic_json(const ExportedTopic& topic) {
    nlohmann::ordered_json choices = nlohmann::ordered_json::array();
    for (const ExportedChoice& choice : topic.choices) {
        choices.push_back({{"number", choice.number},
                           {"line1", choice.line1},
                           {"line2", choice.line2},
                           {"votes", choice.votes},
                           {"percent", choice.percent}});
    }
    nlohmann::ordered_json object{{"number", topic.number},         {"slot", topic.slot},
                                  {"text", topic.text},             {"creator", topic.creator},
                                  {"allow_add", topic.allow_add},   {"total_votes", topic.total_votes},
                                  {"choices", std::move(choices)}};
    const TopicSettings& settings = topic.settings;
    if (!settings.is_default()) {
        object["settings"] = {{"opens", settings.opens_at},
                              {"closes", settings.closes_at},
                              {"closed", settings.closed_at},
                              {"closed_by", readable_text(settings.closed_by)},
                              {"results", results_rule_word(settings.results_rule)},
                              {"vote_level", settings.vote_level},
                              {"add_level", settings.add_level}};
    }
    return object;
}

void write_json(const std::vector<ExportedTopic>& topics, std::ostream& out) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ExportedTopic& topic : topics) list.push_back(topic_json(topic));
    out << nlohmann::ordered_json{{"topics", std::move(list)}}.dump(2) << "\n";
}

void write_csv(const std::vector<ExportedTopic>& topics, std::ostream& out) {
    write_csv_row(out, {"number", "slot", "text", "creator", "allow_add", "total_votes", "choice", "line1",
                        "line2", "votes", "percent"});
    for (const ExportedTopic& topic : topics) {
        const std::vector<std::string> topic_fields{
            std::to_string(topic.number), std::to_string(topic.slot),       topic.text, topic.creator,
            topic.allow_add ? "1" : "0",  std::to_string(topic.total_votes)};
        if (topic.choices.empty()) {
            auto row = topic_fields;
            row.resize(row.size() + 5);
            write_csv_row(out, row);
        }
        for (const ExportedChoice& choice : topic.choices) {
            auto row = topic_fields;
            row.insert(row.end(), {std::to_string(choice.number), choice.line1, choice.line2,
                                   std::to_string(choice.votes), std::to_string(choice.percent)});
            write_csv_row(out, row);
        }
    }
}

int export_topics(const AdminContext& context, ExportFormat format) {
    const auto snapshot = read_topics_for(context);
    if (!snapshot) return kAdminProblem;
    const auto topics = exported_topics(*snapshot);
    if (format == ExportFormat::json) {
        write_json(topics, context.out);
    } else {
        write_csv(topics, context.out);
    }
    return kAdminSuccess;
}

}  // namespace plebix
