/*
 * Builds the results page by filling a tree of mustache data from the exported topics and
 * rendering it through one fixed template. Each topic's choices are laid out top to bottom, with a
 * running y position passed from choice to choice; where it ends is the chart's height. Texts go
 * into the tree unescaped, since mustache escapes ordinary tags for HTML as it renders. page_title
 * prepares a typed title separately, before rendering.
 */
#include "admin/html_page.hpp"

#include <kainjow/mustache.hpp>

#include <cstdint>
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

// The class tells the two label parts apart for styling; y is the baseline, already worked out by
// the caller.
data label_line(const std::string& text, bool second, int y) {
    data line;
    line.set("text", text);
    line.set("class", second ? "second" : "first");
    line.set("y", std::to_string(y));
    return line;
}

// One choice for both the chart and the table; top is where its row of the chart
// begins, and moves on past it.
data choice_data(const ExportedChoice& choice, int& top) {
    const std::string number = std::to_string(choice.number);
    const std::string figures = counted(choice.votes, "vote", "votes") + ", " + std::to_string(choice.percent) + "%";
    std::string both_lines = choice.line1;
    if (!choice.line2.empty()) both_lines += " " + choice.line2;

    list lines;
    // lines.size() is the number of label lines placed so far, so each wrapped piece lands one
    // line height lower. The second loop carries on from the same count, which puts line2 directly
    // under line1.
    for (const std::string& text : wrap_text(number + ". " + choice.line1, kLabelCharacters))
        lines.push_back(label_line(text, false, top + kBaselineOffset + kLineHeight * static_cast<int>(lines.size())));
    for (const std::string& text : wrap_text(choice.line2, kLabelCharacters))
        lines.push_back(label_line(text, true, top + kBaselineOffset + kLineHeight * static_cast<int>(lines.size())));
    // With one label line and top at 0, the label's baseline is 15, the bar starts at 22, its
    // figures sit at 35 and the next choice begins at 50. Each further label line moves the last
    // three down by 20.
    const int bar_y = top + kLineHeight * static_cast<int>(lines.size()) + 2;
    top = bar_y + kBarHeight + kGapAfterBar;

    data entry;
    entry.set("number", number);
    entry.set("line1", choice.line1);
    entry.set("line2", choice.line2);
    entry.set("has_line2", !choice.line2.empty());
    entry.set("votes", std::to_string(choice.votes));
    entry.set("percent", std::to_string(choice.percent));
    entry.set("figures", figures);
    // The whole choice as one sentence, unwrapped, such as "2. Yes: 3 votes, 60%".
    entry.set("spoken", number + ". " + both_lines + ": " + figures);
    entry.set("label_lines", lines);
    entry.set("bar_y", std::to_string(bar_y));
    entry.set("bar_area", kBarArea);
    entry.set("figures_x", kFiguresAt);
    entry.set("bar_height", std::to_string(kBarHeight));
    entry.set("figures_y", std::to_string(bar_y + kBarHeight - 3));
    return entry;
}

// Choices must be added in order, since each call to choice_data moves top on. A topic without
// choices keeps a chart height of 0 and has has_choices false.
data topic_data(const ExportedTopic& topic) {
    list choices;
    int top = 0;
    for (const ExportedChoice& choice : topic.choices) choices.push_back(choice_data(choice, top));
    data entry;
    entry.set("number", std::to_string(topic.number));
    entry.set("text", topic.text);
    entry.set("total_votes", std::to_string(topic.total_votes));
    entry.set("has_choices", !topic.choices.empty());
    entry.set("choices", choices);
    entry.set("chart_height", std::to_string(top));
    return entry;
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
    list topic_list;
    for (const ExportedTopic& topic : topics) topic_list.push_back(topic_data(topic));
    data page;
    page.set("title", std::string(title));
    page.set("topic_count", counted(static_cast<int>(topics.size()), "topic", "topics"));
    page.set("taken_shown", taken.shown);
    page.set("taken_machine", taken.machine);
    page.set("topics", topic_list);

    // The constructor parses the template, and a parse error shows only through is_valid(), so
    // that is asked before rendering.
    kainjow::mustache::mustache page_template{std::string(results_page_template())};
    // The template is ours and fixed: failing to parse it is a fault of this program.
    if (!page_template.is_valid()) throw std::logic_error("results page template: " + page_template.error_message());
    return page_template.render(page);
}

}  // namespace plebix
