#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "admin/exported_topics.hpp"
#include "admin/snapshot_time.hpp"

namespace plebix {

// The results page: one self-contained HTML5 document (inline CSS, no script, nothing
// fetched) with a section per topic: its question, a bar chart in inline SVG whose every
// bar carries its choice, count and percentage as text and as its accessible name, a
// table of the same figures, the total, and at the top when the figures were read.
// Texts arrive as UTF-8 and leave HTML-escaped.
std::string render_results_page(const std::vector<ExportedTopic>& topics, const SnapshotTime& taken,
                                std::string_view title);

// A title from the command line as page text: invalid UTF-8 becomes U+FFFD, control
// characters go.
std::string page_title(std::string_view typed);

}  // namespace plebix
