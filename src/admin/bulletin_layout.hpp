#pragma once

#include <string>
#include <vector>

#include "admin/exported_topics.hpp"
#include "admin/results_options.hpp"
#include "admin/snapshot_time.hpp"

namespace plebix {

// The results of topics as a screen file for a BBS to show as a bulletin: a heading
// with the time, then for each topic its number and text and, per choice, its number,
// its lines, a bar as wide as its share, its count and its percentage, and the topic's
// total. Lines end in "\r\n" and fill at most width - 1 columns, so that a terminal which
// wraps on the last column never breaks one. ANSI draws the bars in CP437 blocks and in
// colour, text in '#' and '.' with no escape sequence at all. The bytes are CP437, or the
// same glyphs in UTF-8.
std::string render_bulletin(const std::vector<ExportedTopic>& topics, const SnapshotTime& taken,
                            const BulletinOptions& options);

}  // namespace plebix
