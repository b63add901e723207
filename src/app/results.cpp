#include "app/results.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "app/caller_record.hpp"
#include "app/prompts.hpp"
#include "app/topic_list.hpp"
#include "store/vote_percentage.hpp"
#include "util/control_bytes.hpp"
#include "util/local_time.hpp"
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
    const std::optional<ShownTopic> shown =
        context.store.read_shown_topic(context.active_idx[static_cast<std::size_t>(number - 1)].slot);
    if (shown) show_results_as_allowed(context, *shown);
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

// The full results' row of choice number: its first line (on a line of its own when
// it is longer than the label column), a bar of its share in CP437 blocks, its count and
// share, and a marker when it is the caller's own. Returns the number of lines it took.
constexpr std::size_t kLabelColumns = 30;
constexpr int kBarCells = 20;

int show_full_choice_row(Output& out, const TopicRecord& topic, int number, bool own) {
    const ChoiceEntry& choice = topic.choices[static_cast<std::size_t>(number - 1)];
    const int percent = vote_percentage(topic.total_votes, choice.votes);
    const int filled = std::clamp((percent * kBarCells + 50) / 100, 0, kBarCells);
    std::string label = without_control_bytes(choice.line1);
    int lines = 1;
    out.set_color(PcColor::white, PcBackground::black);
    out.send_string(" " + pad_number(static_cast<std::int16_t>(number), 2) + ". ");
    out.set_color(own ? PcColor::yellow : PcColor::green, PcBackground::black);
    if (label.size() > kLabelColumns) {
        out.send_string(label + "\n\r     ");
        label.clear();
        ++lines;
    }
    label.resize(kLabelColumns, ' ');
    out.send_string(label + " ");
    out.set_color(PcColor::light_green, PcBackground::black);
    out.send_string(std::string(static_cast<std::size_t>(filled), '\xDB'));
    out.set_color(PcColor::dark_grey, PcBackground::black);
    out.send_string(std::string(static_cast<std::size_t>(kBarCells - filled), '\xB0'));
    out.set_color(PcColor::light_green, PcBackground::black);
    out.send_string(" " + pad_number(choice.votes, 4) + " " + pad_number(static_cast<std::int16_t>(percent), 3) + "%");
    if (own) {
        out.set_color(PcColor::yellow, PcBackground::black);
        out.send_string(" \xAE yours");
    }
    out.send_string("\n\r");
    const std::string second_line = without_control_bytes(choice.line2);
    if (second_line.empty()) return lines;
    out.set_color(PcColor::green, PcBackground::black);
    out.send_string("     " + second_line + "\n\r");
    return lines + 1;
}

// "23 of 112 callers have voted (21%)": voters of every caller USER_IDX.DAT has a record
// for, the share rounded to the nearest whole percent.
std::string turnout_line(std::int64_t voters, std::int64_t callers) {
    const std::int64_t percent = callers > 0 ? (200 * voters + callers) / (2 * callers) : 0;
    return std::to_string(voters) + " of " + std::to_string(callers) +
           (callers == 1 ? " caller has" : " callers have") + " voted (" + std::to_string(percent) + "%)";
}

// The one line shown in place of counts the caller may not see yet.
std::string sealed_line(const TopicSettings& settings) {
    switch (settings.results_rule) {
    case ResultsRule::after_vote: return "The results are sealed until you have voted on this topic.";
    case ResultsRule::after_close:
        if (settings.closes_at != 0) {
            return "The results are sealed until the topic closes, " + local_time_text(settings.closes_at) + ".";
        }
        return "The results are sealed until the sysop closes this topic.";
    case ResultsRule::always:
    case ResultsRule::sysop_only: break;
    }
    return "The results of this topic are for the sysop only.";
}

void show_title(Output& out, const TopicRecord& topic) {
    out.set_color(PcColor::white, PcBackground::black);
    out.door_printf_centered(1, "%s  -%s\n\r", without_control_bytes(topic.topic_text).c_str(),
                             without_control_bytes(topic.creator).c_str());
}

void end_results_page(AppContext& context) {
    context.out.set_color(PcColor::green, PcBackground::black);
    press_any_key(context, "\n\r                         Press any key to continue...");
    context.out.send_string("\n\r");
}

}  // namespace

void list_topics(AppContext& context) {
    context.refresh_index();
    show_list_header(context);
    show_topic_rows(context);
    context.out.set_color(PcColor::green, PcBackground::black);
    press_any_key(context, "\n\r                     Press any key to continue...");
}

void show_results_header(AppContext& context) { context.out.show_ansi_file("RESULT.HDR"); }

void show_results(AppContext& context, const TopicRecord& topic, std::string_view final_line) {
    show_results_page(context, topic, final_line, nullptr);
}

void show_results_page(AppContext& context, const TopicRecord& topic, std::string_view final_line,
                       const FullResults* full) {
    Output& out = context.out;
    int lines_on_page = kLinesBeforeFirstChoice;
    out.clear_screen();
    show_title(out, topic);
    if (full == nullptr) {
        show_results_header(context);
    } else {
        out.send_string("\n\r");
    }
    for (int number = 1; number <= topic.defined_choices(); ++number) {
        lines_on_page += full == nullptr ? show_choice_row(out, topic, number)
                                         : show_full_choice_row(out, topic, number, number == full->own_choice);
        if (lines_on_page > kLinesPerPage) {
            lines_on_page = 1;
            out.set_color(PcColor::green, PcBackground::black);
            press_any_key(context, "                         Press any key to continue...");
            out.send_string("\n\r");
        }
    }
    if (full != nullptr) {
        out.set_color(PcColor::white, PcBackground::black);
        out.send_string("\n\r" + turnout_line(topic.total_votes, full->callers) + "\n\r");
    }
    if (!final_line.empty()) {
        out.set_color(PcColor::cyan, PcBackground::black);
        out.send_string("\n\r" + std::string(final_line) + "\n\r");
    }
    end_results_page(context);
}

void show_results_as_allowed(AppContext& context, const ShownTopic& shown) {
    if (!may_see_counts(shown.settings, shown.phase, context.caller_rights(), has_voted(context, shown.slot))) {
        Output& out = context.out;
        out.clear_screen();
        show_title(out, shown.record);
        out.set_color(PcColor::cyan, PcBackground::black);
        out.send_string("\n\r" + sealed_line(shown.settings) + "\n\r");
        end_results_page(context);
        return;
    }
    std::string final_line;
    if (shown.phase == TopicPhase::closed) {
        final_line = "Final results: the topic closed " + local_time_text(closing_time(shown.settings)) + ".";
    }
    if (context.store.board_settings().results_style == ResultsStyle::classic) {
        show_results(context, shown.record, final_line);
        return;
    }
    const FullResults full{context.current_user.vote[shown.slot], context.store.count_callers()};
    show_results_page(context, shown.record, final_line, &full);
}

void results_command(AppContext& context, std::int16_t number) {
    context.refresh_index();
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
