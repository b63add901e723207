/*
 * Writes the topics in use as JSON or CSV. export_topics reads one snapshot, flattens it with
 * exported_topics and passes the list to one of the two writers, which touch no file and can be
 * fed any list. Both writers give a topic's settings in the same order and words; JSON leaves them
 * out when nothing is set, while CSV repeats them on every row to keep its columns fixed.
 */
#include "admin/export_command.hpp"

#include <nlohmann/json.hpp>

#include "admin/admin_command.hpp"
#include "admin/list_command.hpp"
#include "admin/readable_text.hpp"
#include "admin/settings_summary.hpp"

namespace plebix {
namespace {

// Quotes a field only when it needs it: a,b becomes "a,b", and 5" disk becomes "5"" disk". Text
// without a comma, quote or line break passes unchanged.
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

// The ordered_json type keeps keys in the order they are inserted here; plain json would sort them
// by name.
nlohmann::ordered_json topic_json(const ExportedTopic& topic) {
    nlohmann::ordered_json choices = nlohmann::ordered_json::array();
    for (const ExportedChoice& choice : topic.choices) {
        choices.push_back({{"number", choice.number},
                           {"line1", choice.line1},
                           {"line2", choice.line2},
                           {"votes", choice.votes},
                           {"percent", choice.percent}});
    }
    nlohmann::ordered_json object{{"number", topic.number},       {"slot", topic.slot},
                                  {"text", topic.text},           {"creator", topic.creator},
                                  {"allow_add", topic.allow_add}, {"total_votes", topic.total_votes},
                                  {"choices", std::move(choices)}};
    const TopicSettings& settings = topic.settings;
    // A reader must take a missing "settings" key as the defaults, not as an error.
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
    // dump throws on a string that is not valid UTF-8, so stored text has to pass through
    // readable_text before it gets here, as closed_by does in topic_json.
    out << nlohmann::ordered_json{{"topics", std::move(list)}}.dump(2) << "\n";
}

void write_csv(const std::vector<ExportedTopic>& topics, std::int64_t now, std::ostream& out) {
    // The names must stay in step with the rows built below: 6 topic fields, 5 choice fields, then
    // 8 settings fields, 19 in all. A column added to one part has to be added at the same place
    // here.
    write_csv_row(out,
                  {"number", "slot", "text", "creator", "allow_add", "total_votes", "choice", "line1", "line2", "votes",
                   "percent", "opens", "closes", "closed", "closed_by", "results", "vote_level", "add_level", "open"});
    for (const ExportedTopic& topic : topics) {
        const std::vector<std::string> topic_fields{
            std::to_string(topic.number), std::to_string(topic.slot),       topic.text, topic.creator,
            topic.allow_add ? "1" : "0",  std::to_string(topic.total_votes)};
        const TopicSettings& settings = topic.settings;
        // Only the last field depends on now, so two exports of unchanged files can differ there.
        const std::vector<std::string> settings_fields{
            std::to_string(settings.opens_at),        std::to_string(settings.closes_at),
            std::to_string(settings.closed_at),       readable_text(settings.closed_by),
            results_rule_word(settings.results_rule), std::to_string(settings.vote_level),
            std::to_string(settings.add_level),       topic_phase(settings, now) == TopicPhase::open ? "1" : "0"};
        const auto write_row = [&](const std::vector<std::string>& choice_fields) {
            auto row = topic_fields;
            row.insert(row.end(), choice_fields.begin(), choice_fields.end());
            row.insert(row.end(), settings_fields.begin(), settings_fields.end());
            write_csv_row(out, row);
        };
        // Five empty strings stand in for the choice columns, so the settings still land under
        // their own headings and the topic isn't lost from the file.
        if (topic.choices.empty()) write_row(std::vector<std::string>(5));
        for (const ExportedChoice& choice : topic.choices) {
            write_row({std::to_string(choice.number), choice.line1, choice.line2, std::to_string(choice.votes),
                       std::to_string(choice.percent)});
        }
    }
}

int export_topics(const AdminContext& context, ExportFormat format) {
    // Nothing of the export is written before the read has succeeded, so a failure leaves no
    // half-made list on out.
    const auto snapshot = read_topics_for(context);
    if (!snapshot) return kAdminProblem;
    const auto topics = exported_topics(*snapshot);
    if (format == ExportFormat::json) {
        write_json(topics, context.out);
    } else {
        write_csv(topics, context.clock.now_seconds(), context.out);
    }
    return kAdminSuccess;
}

}  // namespace plebix
