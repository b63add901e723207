#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <vector>

#include "admin/admin_context.hpp"
#include "admin/exported_topics.hpp"

namespace plebix {

enum class ExportFormat { json, csv };

// The export command: every topic in use, read under VOTES.DAT's lock, to out.
int export_topics(const AdminContext& context, ExportFormat format);

// {"topics": [{"number", "slot", "text", "creator", "allow_add", "total_votes",
//   "choices": [{"number", "line1", "line2", "votes", "percent"}]}]}; a topic with
// settings has "settings": {"opens", "closes", "closed", "closed_by", "results",
// "vote_level", "add_level"}, times as UTC seconds (0: none).
void write_json(const std::vector<ExportedTopic>& topics, std::ostream& out);
// One topic's object of write_json.
nlohmann::ordered_json topic_json(const ExportedTopic& topic);

// RFC 4180: a header row, then one row per choice (a topic without choices gets one row
// with the choice columns empty), CRLF line ends, a field quoted when it holds a comma,
// a quote or a line break, its quotes doubled. After the choice's columns come the
// topic's settings on every row, with the values write_json gives them (a topic with
// nothing set has its defaults: no times, results always, levels 0), and whether the
// topic takes votes at now.
void write_csv(const std::vector<ExportedTopic>& topics, std::int64_t now, std::ostream& out);

}  // namespace plebix
