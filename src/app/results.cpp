#include "app/results.hpp"

#include <optional>
#include <string>

#include "app/prompts.hpp"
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
// A topic's state goes under its list row, beneath the topic text.
constexpr std::size_t kRowIndent = 13;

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

bool has_voted(const AppContext& context, int slot) { return context.current_user.vote[slot] != 0; }

// What goes under a topic's list row: when it closed, or when it closes; nothing for a
// topic without a closing time.
std::string state_line(const TopicSettings& settings, TopicPhase phase, std::int64_t now) {
    if (phase == TopicPhase::closed) return "closed " + local_time_text(closing_time(settings)) + ", final results";
    if (settings.closes_at == 0) return {};
    return "closes " + local_time_text(settings.closes_at) + ", " + time_until_text(now, settings.closes_at);
}

// The one line shown in place of counts the caller may not see yet.
std::string sealed_line(const TopicSettings& settings) {
    switch (settings.results_rule) {
    case ResultsRule::after_vote:
        return "The results are sealed until you have voted on this topic.";
    case ResultsRule::after_close:
        if (settings.closes_at != 0) {
            return "The results are sealed until the topic closes, " + local_time_text(settings.closes_at) + ".";
        }
        return "The results are sealed until the sysop closes this topic.";
    case ResultsRule::always:
    case ResultsRule::sysop_only:
        break;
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

void show_list_header(AppContext& context) {
    context.out.clear_screen();
    context.out.show_ansi_file("LIST.HDR");
}

void show_topic_rows(AppContext& context) {
    Output& out = context.out;
    const CallerRights rights = context.caller_rights();
    const std::int64_t now = context.store.now();
    std::int16_t position = 0;
    for (const ActiveIdxEntry& entry : context.active_idx) {
        ++position;
        out.set_color(PcColor::light_green, PcBackground::black);
        out.door_printf(" %s  ", pad_number(position, 3).c_str());
        // The total too tells what a sealed topic keeps back, as soon as one choice leads.
        if (may_see_counts(entry.settings, entry.phase, rights, has_voted(context, entry.slot))) {
            out.door_printf(" %s   ", pad_number(entry.votes, 3).c_str());
        } else {
            out.send_string("   -   ");
        }
        out.set_color(PcColor::green, PcBackground::black);
        out.send_string(without_control_bytes(entry.topic_text) + "\n\r");
        const std::string state = state_line(entry.settings, entry.phase, now);
        if (state.empty()) continue;
        out.set_color(PcColor::cyan, PcBackground::black);
        out.send_string(std::string(kRowIndent, ' ') + state + "\n\r");
    }
}

void list_topics(AppContext& context) {
    context.refresh_index();
    show_list_header(context);
    show_topic_rows(context);
    context.out.set_color(PcColor::green, PcBackground::black);
    press_any_key(context, "\n\r                     Press any key to continue...");
}

void show_results_header(AppContext& context) { context.out.show_ansi_file("RESULT.HDR"); }

void show_results(AppContext& context, const TopicRecord& topic, std::string_view final_line) {
    Output& out = context.out;
    int lines_on_page = kLinesBeforeFirstChoice;
    out.clear_screen();
    show_title(out, topic);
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
    show_results(context, shown.record, final_line);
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
