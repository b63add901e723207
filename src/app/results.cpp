#include "app/results.hpp"

#include <optional>
#include <string>

#include "app/prompts.hpp"
#include "store/vote_percentage.hpp"
#include "util/control_bytes.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

// The title and the header take the first rows of the results screen; a page holds 20
// lines before the caller is asked to go on.
constexpr int kLinesBeforeFirstChoice = 4;
constexpr int kLinesPerPage = 20;

// The record of topic number as the slot holds it now. A VOTES.DAT that has gone or
// shrunk since the index was built leaves nothing to show.
void show_topic_results(AppContext& context, std::int16_t number) {
    const std::optional<TopicRecord> record =
        context.store.read_topic(context.active_idx[static_cast<std::size_t>(number - 1)].slot);
    if (record) show_results(context, *record);
}

// Returns the number of lines the choice took.
int show_choice_row(Output& out, const TopicRecord& topic, int number) {
    const ChoiceEntry& choice = topic.choices[static_cast<std::size_t>(number - 1)];
    out.set_color(PcColor::light_green, PcBackground::black);
    out.door_printf("%s", pad_number(choice.votes, 3).c_str());
    out.door_printf("   %s", pad_number(vote_percentage(topic.total_votes, choice.votes), 3).c_str());
    out.set_color(PcColor::white, PcBackground::black);
    out.door_printf("  %s.", pad_number(static_cast<std::int16_t>(number), 2).c_str());
    out.set_color(PcColor::green, PcBackground::black);
    out.send_string(" " + without_control_bytes(choice.line1) + "\n\r");
    out.set_color(PcColor::green, PcBackground::black);
    // A second line of nothing but control bytes shows as nothing, so it is no line.
    const std::string second_line = without_control_bytes(choice.line2);
    if (second_line.empty()) return 1;
    out.send_string("              " + second_line + "\n\r");
    return 2;
}

}  // namespace

void show_list_header(AppContext& context) {
    context.out.clear_screen();
    context.out.show_ansi_file("LIST.HDR");
}

void show_topic_rows(AppContext& context) {
    Output& out = context.out;
    std::int16_t position = 0;
    for (const ActiveIdxEntry& entry : context.active_idx) {
        ++position;
        out.set_color(PcColor::light_green, PcBackground::black);
        out.door_printf(" %s  ", pad_number(position, 3).c_str());
        out.door_printf(" %s   ", pad_number(entry.votes, 3).c_str());
        out.set_color(PcColor::green, PcBackground::black);
        out.send_string(without_control_bytes(entry.topic_text) + "\n\r");
    }
}

void list_topics(AppContext& context) {
    show_list_header(context);
    show_topic_rows(context);
    context.out.set_color(PcColor::green, PcBackground::black);
    press_any_key(context, "\n\r                     Press any key to continue...");
}

void show_results_header(AppContext& context) { context.out.show_ansi_file("RESULT.HDR"); }

void show_results(AppContext& context, const TopicRecord& topic) {
    Output& out = context.out;
    int lines_on_page = kLinesBeforeFirstChoice;
    out.clear_screen();
    out.set_color(PcColor::white, PcBackground::black);
    out.door_printf_centered(1, "%s  -%s\n\r", without_control_bytes(topic.topic_text).c_str(),
                             without_control_bytes(topic.creator).c_str());
    show_results_header(context);
    for (int number = 1; number <= topic.defined_choices(); ++number) {
        lines_on_page += show_choice_row(out, topic, number);
        if (lines_on_page > kLinesPerPage) {
            lines_on_page = 1;
            out.set_color(PcColor::green, PcBackground::black);
            press_any_key(context, "                         Press any key to continue...");
            out.send_string("\n\r");
        }
    }
    out.set_color(PcColor::green, PcBackground::black);
    press_any_key(context, "\n\r                         Press any key to continue...");
    out.send_string("\n\r");
}

void results_command(AppContext& context, std::int16_t number) {
    if (is_topic_number(context, number)) {
        show_topic_results(context, number);
        return;
    }
    if (context.active_idx.empty()) {
        no_more_questions(context);
        return;
    }
    // A number out of range ends the prompt without a word, as an empty line does.
    const std::optional<std::int16_t> typed = ask_topic_number(context, "Results of which topic");
    if (typed && is_topic_number(context, *typed)) show_topic_results(context, *typed);
}

}  // namespace plebix
