#include "admin/html_page.hpp"

#include <kainjow/mustache.hpp>

#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "admin/results_page_template.hpp"
#include "admin/text_wrap.hpp"
#include "util/utf8.hpp"

namespace plebix {
namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;

// The chart's geometry, in CSS pixels. A label line holds kLabelCharacters, which fit a
// phone's width at the chart's 15px type.
constexpr std::size_t kLabelCharacters = 36;
constexpr int kLineHeight = 20;
// SVG places text by its baseline, so a label's y lies this far below the top of its line.
constexpr int kBaselineOffset = 15;
constexpr int kBarHeight = 16;
constexpr int kGapAfterBar = 12;
// The bar takes kBarArea of the chart's width and its figures start at kFiguresAt, which
// leaves room for "1234 votes, 100%" on a phone.
constexpr const char* kBarArea = "60%";
constexpr const char* kFiguresAt = "62%";

std::string counted(int number, const char* one, const char* many) {
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

// The data of a list whose items are moved in: kainjow's own constructor copies every
// item whole, and the copies of a full board's choices were most of the page's cost. The
// list belongs to the data that holds it, so it may be written through list_value().
data list_data(list&& items) {
    data moved{data::type::list};
    const_cast<list&>(moved.list_value()) = std::move(items);
    return moved;
}

data label_line(const std::string& text, bool second, int y) {
    data line;
    line["text"] = data(text);
    line["class"] = data(second ? "second" : "first");
    line["y"] = data(std::to_string(y));
    return line;
}

// One choice for both the chart and the table; top is where its row of the chart
// begins, and moves on past it.
data choice_data(const ExportedChoice& choice, int& top) {
    const std::string number = std::to_string(choice.number);
    const std::string figures = counted(choice.votes, "vote", "votes") + ", " + std::to_string(choice.percent) + "%";
    std::string both_lines = choice.line1;
    if (!choice.line2.empty()) both_lines += " " + choice.line2;

    const std::vector<std::string> first = wrap_text(number + ". " + choice.line1, kLabelCharacters);
    const std::vector<std::string> second = wrap_text(choice.line2, kLabelCharacters);
    list lines;
    // Room for all first: an item's move may throw, so a list that grows copies its items.
    lines.reserve(first.size() + second.size());
    for (const std::string& text : first)
        lines.push_back(label_line(text, false, top + kBaselineOffset + kLineHeight * static_cast<int>(lines.size())));
    for (const std::string& text : second)
        lines.push_back(label_line(text, true, top + kBaselineOffset + kLineHeight * static_cast<int>(lines.size())));
    const int bar_y = top + kLineHeight * static_cast<int>(lines.size()) + 2;
    top = bar_y + kBarHeight + kGapAfterBar;

    data entry;
    entry["number"] = data(number);
    entry["line1"] = data(choice.line1);
    entry["line2"] = data(choice.line2);
    entry["has_line2"] = data(!choice.line2.empty());
    entry["votes"] = data(std::to_string(choice.votes));
    entry["percent"] = data(std::to_string(choice.percent));
    entry["figures"] = data(figures);
    entry["spoken"] = data(number + ". " + both_lines + ": " + figures);
    entry["label_lines"] = list_data(std::move(lines));
    entry["bar_y"] = data(std::to_string(bar_y));
    entry["figures_y"] = data(std::to_string(bar_y + kBarHeight - 3));
    return entry;
}

data topic_data(const ExportedTopic& topic) {
    list choices;
    choices.reserve(topic.choices.size());
    int top = 0;
    for (const ExportedChoice& choice : topic.choices) choices.push_back(choice_data(choice, top));
    data entry;
    entry["number"] = data(std::to_string(topic.number));
    entry["text"] = data(topic.text);
    entry["total_votes"] = data(std::to_string(topic.total_votes));
    entry["has_choices"] = data(!topic.sealed && !topic.choices.empty());
    entry["no_choices"] = data(!topic.sealed && topic.choices.empty());
    entry["note"] = data(topic.note);
    entry["has_note"] = data(!topic.note.empty());
    entry["choices"] = list_data(std::move(choices));
    entry["chart_height"] = data(std::to_string(top));
    return entry;
}

// The page's template cut around its topics section, {{#topics}} ... {{/topics}}, each
// part parsed once.
struct PageTemplate {
    kainjow::mustache::mustache head;
    kainjow::mustache::mustache topic;
    kainjow::mustache::mustache tail;
};

PageTemplate cut_template(std::string_view text) {
    // Each tag stands on a line of its own, which a section's rendering leaves out whole.
    constexpr std::string_view kOpen = "{{#topics}}\n";
    constexpr std::string_view kClose = "{{/topics}}\n";
    const std::size_t open = text.find(kOpen);
    const std::size_t close = text.find(kClose, open);
    // The template is ours and fixed: failing to cut or parse it is a fault of this program.
    if (open == std::string_view::npos || close == std::string_view::npos)
        throw std::logic_error("results page template: no topics section");
    const std::size_t inside = open + kOpen.size();
    PageTemplate parts{kainjow::mustache::mustache{std::string(text.substr(0, open))},
                       kainjow::mustache::mustache{std::string(text.substr(inside, close - inside))},
                       kainjow::mustache::mustache{std::string(text.substr(close + kClose.size()))}};
    for (const auto* part : {&parts.head, &parts.topic, &parts.tail}) {
        if (!part->is_valid()) throw std::logic_error("results page template: " + part->error_message());
    }
    return parts;
}

}  // namespace

std::string page_title(std::string_view typed) {
    std::string title;
    Utf8Decoder decoder;
    for (const char c : typed) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Continuation bytes have the top bits 10, so 0x82 passes and 0x41 does not. The mark for
        // the broken sequence is added before the new byte is fed, which keeps it ahead of
        // anything that byte yields.
        if (decoder.in_sequence() && (byte & 0xC0) != 0x80) append_utf8(title, 0xFFFD);  // cut short
        const Utf8Decoder::Result result = decoder.feed(byte);
        if (result == Utf8Decoder::Result::invalid) append_utf8(title, 0xFFFD);
        if (result != Utf8Decoder::Result::complete) continue;
        const char32_t code_point = decoder.code_point();
        // Drops the controls below space, DEL and the range 0x80 to 0x9F; tabs and line breaks go
        // too, while U+00A0 stays.
        if (code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) continue;
        append_utf8(title, code_point);
    }
    // A title that ends in the middle of a sequence has no next byte to reveal it, so the mark is
    // added here.
    if (decoder.in_sequence()) append_utf8(title, 0xFFFD);
    return title;
}

std::string render_results_page(const std::vector<ExportedTopic>& topics, const SnapshotTime& taken,
                                std::string_view title) {
    data page;
    page.set("title", std::string(title));
    page.set("topic_count", counted(static_cast<int>(topics.size()), "topic", "topics"));
    page.set("taken_shown", taken.shown);
    page.set("taken_machine", taken.machine);
    // The same for every choice: looked up past the choice and its topic, set once here.
    page.set("bar_area", kBarArea);
    page.set("figures_x", kFiguresAt);
    page.set("bar_height", std::to_string(kBarHeight));
    // The topics section is rendered once per topic, each against its own data with the
    // page's behind it: a page of all its topics' data at once would be copied whole at
    // every level it is put into, tens of megabytes for a full board.
    page.set("topics", !topics.empty());

    PageTemplate parts = cut_template(results_page_template());
    std::ostringstream html;
    parts.head.render(page, html);
    for (const ExportedTopic& topic : topics) {
        kainjow::mustache::context<std::string> both(&page);
        const data entry = topic_data(topic);
        both.push(&entry);
        parts.topic.render(both, html);
    }
    // Where the whole template skips its empty topics section, it leaves the section's
    // line break behind: the page has always had a blank line there.
    if (topics.empty()) html << '\n';
    parts.tail.render(page, html);
    return std::move(html).str();
}

}  // namespace plebix
