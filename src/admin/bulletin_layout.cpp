#include "admin/bulletin_layout.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "admin/text_wrap.hpp"
#include "util/cp437.hpp"
#include "util/pc_color.hpp"

namespace plebix {
namespace {

// A glyph of the bars in both character sets, so that a bar is written in the bulletin's
// own and no text has to be converted after it is laid out.
struct Glyph {
    std::string_view utf8;
    char cp437;
};
constexpr Glyph kFullBlock{"\u2588", '\xDB'};
constexpr Glyph kLeftHalf{"\u258C", '\xDD'};
constexpr Glyph kLightShade{"\u2591", '\xB0'};

// A choice's row: "nn. " label, bar, count, percentage. The number takes kNumberColumns,
// kLabelGap keeps the longest label clear of its bar, and the figures after the bar take
// kFigureColumns (" 32767 100%").
constexpr std::size_t kNumberColumns = 5;
constexpr std::size_t kLabelGap = 2;
constexpr std::size_t kCountColumns = 6;
// A space, the count, a space, then three digits and the percent sign: 12 columns.
constexpr std::size_t kFigureColumns = 1 + kCountColumns + 1 + 4;

// A value wider than its field is written in full rather than cut, which pushes the rest of the
// row to the right.
std::string right_aligned(long value, std::size_t width) {
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string left_aligned(std::string text, std::size_t width) {
    // Padding goes by columns, not bytes, since a non-ASCII glyph takes several bytes in UTF-8 and
    // would otherwise get too few spaces.
    const std::size_t columns = text_columns(text);
    if (columns < width) text.append(width - columns, ' ');
    return text;
}

// "ESC [ 0 ; 1 ; 3n m" for a PC colour: the PC's order of the eight base colours differs
// from ANSI's.
std::string sgr(PcColor colour) {
    // Bit 3 of the colour code selects bold and the low three bits select the base colour. Code 12
    // gives "1;" and entry 4, which is 1, so the sequence is ESC[0;1;31m. The leading 0 clears the
    // bold of an earlier bright colour, which would otherwise carry over into a dark one.
    static constexpr std::array<int, 8> kAnsiOrder{0, 4, 2, 6, 1, 5, 3, 7};
    return std::string("\x1B[0;") + (code(colour) >= 8 ? "1;" : "") + "3" +
           std::to_string(kAnsiOrder[static_cast<std::size_t>(code(colour) & 7)]) + "m";
}

// Collects the bulletin in its character set, colour changes only where the colour
// changes. Texts come in UTF-8; every glyph they hold came from CP437, so each has its byte.
class BulletinText {
public:
    BulletinText(bool ansi, bool cp437) : ansi_(ansi), cp437_(cp437) {
        for (int c = 0; c < 16; ++c) sgr_[static_cast<std::size_t>(c)] = sgr(static_cast<PcColor>(c));
    }

    BulletinText& put(PcColor colour, std::string_view text) {
        if (text.empty()) return *this;
        set(colour);
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        text_ += cp437_ && !ascii ? cp437_from_utf8(text).value() : std::string(text);
        return *this;
    }
    BulletinText& put(PcColor colour, Glyph glyph, std::size_t times) {
        if (times == 0) return *this;
        set(colour);
        for (std::size_t i = 0; i < times; ++i) {
            if (cp437_) {
                text_ += glyph.cp437;
            } else {
                text_ += glyph.utf8;
            }
        }
        return *this;
    }
    void end_line() { text_ += "\r\n"; }
    std::string finish() {
        if (ansi_) text_ += "\x1B[0m";
        return std::move(text_);
    }

private:
    void set(PcColor colour) {
        if (ansi_ && colour != colour_) {
            text_ += sgr_[static_cast<std::size_t>(code(colour))];
            colour_ = colour;
        }
    }

    bool ansi_;
    bool cp437_;
    // Every colour change of a bulletin is one of these; made once, not at each change.
    std::array<std::string, 16> sgr_;
    std::optional<PcColor> colour_;
    std::string text_;
};

// Side by side, a label narrower than kNarrowestLabel would break every choice into
// many short lines; below that the bar goes on a line of its own under the label.
constexpr std::size_t kNarrowestLabel = 24;

// The widths shared by all rows of one bulletin, so that bars and counts line up across topics.
struct Columns {
    std::size_t usable;  // width - 1
    std::size_t label;
    std::size_t bar;
    bool stacked;
};

// Width 80 leaves 79 usable columns and 60 for label and bar, 30 each: 5 + 30 + 2 + 30 + 12 = 79.
// Width 60 would leave a label of 20, so it stacks, with a label of 54 and a bar of 42. An odd
// column goes to the bar. The sums are unsigned, so width must be at least 20 or they wrap round.
Columns columns_for(int width) {
    const auto usable = static_cast<std::size_t>(width - 1);
    const std::size_t label_and_bar = usable - kNumberColumns - kLabelGap - kFigureColumns;
    if (label_and_bar / 2 < kNarrowestLabel)
        return {usable, usable - kNumberColumns, usable - kNumberColumns - kFigureColumns, true};
    return {usable, label_and_bar / 2, label_and_bar - label_and_bar / 2, false};
}

void put_bar(BulletinText& out, int percent, std::size_t width, bool ansi) {
    const auto share = static_cast<std::size_t>(percent);
    if (!ansi) {
        const std::size_t filled = share * width / 100;
        out.put(PcColor::light_green, std::string(filled, '#'))
            .put(PcColor::dark_grey, std::string(width - filled, '.'));
        return;
    }
    // Half cells: twice the resolution of whole ones.
    const std::size_t halves = share * width * 2 / 100;
    out.put(PcColor::light_green, kFullBlock, halves / 2).put(PcColor::light_green, kLeftHalf, halves % 2);
    out.put(PcColor::dark_grey, kLightShade, width - halves / 2 - halves % 2);
}

void put_figures(BulletinText& out, const ExportedChoice& choice, const Columns& columns, bool ansi) {
    put_bar(out, choice.percent, columns.bar, ansi);
    out.put(PcColor::light_green,
            " " + right_aligned(choice.votes, kCountColumns) + " " + right_aligned(choice.percent, 3) + "%");
    out.end_line();
}

void put_choice(BulletinText& out, const ExportedChoice& choice, const Columns& columns, bool ansi) {
    // Each of the two lines wraps separately, so the second one always starts on a new row.
    std::vector<std::string> lines = wrap_text(choice.line1, columns.label);
    for (std::string& line : wrap_text(choice.line2, columns.label)) lines.push_back(std::move(line));
    // A choice with no text still needs one row for its number, and front() below needs an
    // element.
    if (lines.empty()) lines.emplace_back();
    const std::string indent(kNumberColumns, ' ');

    out.put(PcColor::white, right_aligned(choice.number, kNumberColumns - 2) + ". ");
    // Side by side, the bar shares the first label row and the remaining label rows follow beneath
    // it. Stacked, the bar waits until the whole label has been written.
    if (columns.stacked) {
        out.put(PcColor::green, lines.front());
        out.end_line();
    } else {
        out.put(PcColor::green, left_aligned(lines.front(), columns.label + kLabelGap));
        put_figures(out, choice, columns, ansi);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        out.put(PcColor::green, indent + lines[i]);
        out.end_line();
    }
    if (columns.stacked) {
        out.put(PcColor::green, indent);
        put_figures(out, choice, columns, ansi);
    }
}

void put_topic(BulletinText& out, const ExportedTopic& topic, const Columns& columns, bool ansi) {
    const std::string label = "Topic " + std::to_string(topic.number) + ": ";
    const std::size_t indent = text_columns(label);
    std::vector<std::string> lines = wrap_text(topic.text, columns.usable - indent);
    if (lines.empty()) lines.emplace_back();
    out.put(PcColor::yellow, label).put(PcColor::white, lines.front());
    out.end_line();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        out.put(PcColor::white, std::string(indent, ' ') + lines[i]);
        out.end_line();
    }
    for (const std::string& line : wrap_text(topic.note, columns.usable - kNumberColumns)) {
        out.put(PcColor::cyan, std::string(kNumberColumns, ' ') + line);
        out.end_line();
    }
    if (topic.sealed) return;
    if (topic.choices.empty()) {
        out.put(PcColor::green, std::string(kNumberColumns, ' ') + "No choices yet.");
        out.end_line();
        return;
    }
    for (const ExportedChoice& choice : topic.choices) put_choice(out, choice, columns, ansi);
    const std::size_t before_count =
        kNumberColumns + (columns.stacked ? 0 : columns.label + kLabelGap) + columns.bar + 1;
    out.put(PcColor::green, left_aligned(std::string(kNumberColumns, ' ') + "Total", before_count));
    out.put(PcColor::white, right_aligned(topic.total_votes, kCountColumns));
    out.end_line();
}

}  // namespace

std::string render_bulletin(const std::vector<ExportedTopic>& topics, const SnapshotTime& taken,
                            const BulletinOptions& options) {
    const bool ansi = options.format == BulletinOptions::Format::ansi;
    const Columns columns = columns_for(options.width);
    BulletinText out(ansi, options.charset == BulletinOptions::Charset::cp437);
    for (const std::string& line : wrap_text("Voting results as of " + taken.shown, columns.usable)) {
        out.put(PcColor::white, line);
        out.end_line();
    }
    if (topics.empty()) {
        out.end_line();
        out.put(PcColor::green, "No topics in use.");
        out.end_line();
    }
    for (const ExportedTopic& topic : topics) {
        out.end_line();
        put_topic(out, topic, columns, ansi);
    }
    return out.finish();
}

}  // namespace plebix
