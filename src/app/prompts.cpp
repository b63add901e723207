/*
 * Holds the questions the commands share, all built on the context's line and key input.
 * read_menu_command splits a typed line into a code and a number, and ask_topic_number reuses it,
 * so a topic is typed alike at the menu and at a question. Callers must check the number against
 * the index themselves.
 */
#include "app/prompts.hpp"

#include <cctype>
#include <string>

#include "app/dialogue_colors.hpp"
#include "app/topic_list.hpp"
#include "term/input.hpp"
#include "util/control_bytes.hpp"
#include "util/decimal.hpp"
#include "util/string_helpers.hpp"

namespace plebix {

void press_any_key(AppContext& context, std::string_view text) {
    context.out.send_string(text);
    context.get_key();
}

void no_more_questions(AppContext& context) {
    // press_any_key sets no colour of its own.
    context.out.set_color(PcColor::white, PcBackground::black);
    press_any_key(context, "\n\r\n\r            No more questions left.  Press any key to continue...");
}

bool ask_yes_no(AppContext& context, std::string_view question) {
    Output& out = context.out;
    send_prompt(out, question);
    // Any answer other than 'Y' counts as no.
    const bool yes = context.yes_no() == 'Y';
    out.send_string(yes ? "Yes\n\r" : "No\n\r");
    return yes;
}

MenuCommand read_menu_command(AppContext& context) {
    std::string line = context.input_line(3);
    // The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
    // be.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
        // Non-digits are dropped, not stopped at: "1a2" gives 12. Three characters make at most
        // 999, so nothing wraps.
        return {kNumberCommand, wrap_to_int16(parse_leading_integer(strip_non_digits(line)))};
    }
    if (line.empty()) return {kEmptyLine, std::nullopt};
    const auto code = static_cast<unsigned char>(line[0]);
    // With the letter gone the rest is the number: "R12" gives 'R' and 12, and "!5" acts like a
    // typed 5.
    delete_leading(line, 1);
    return {code, wrap_to_int16(parse_leading_integer(line))};
}

bool is_topic_number(const AppContext& context, int number) {
    return number >= 1 && number <= static_cast<int>(context.active_idx.size());
}

std::optional<std::int16_t> ask_topic_number(AppContext& context, std::string_view question) {
    Output& out = context.out;
    for (;;) {
        send_label_value(out, "\n\r" + std::string(question) + " (", "1");
        send_prompt(out, "-");
        // Read afresh on each turn, since the refresh after '?' can change the count. With 12
        // topics the caller sees "(1-12,?=List) : ".
        out.door_printf("%d", static_cast<int>(context.active_idx.size()));
        send_label_value(out, ",", "?");
        send_label(out, "=List) : ");
        const MenuCommand command = read_menu_command(context);
        if (command.code == kNumberCommand) return command.number;
        if (command.code != kListCommand) return std::nullopt;
        context.refresh_index();
        show_list_header(context);
        show_topic_rows(context);
    }
}

std::optional<ChoiceEntry> ask_choice_lines(AppContext& context, int number, std::string_view lead) {
    Output& out = context.out;
    send_label(out, std::string(lead) + "Choice ");
    out.set_color(PcColor::light_green, PcBackground::black);
    out.send_string(pad_number(static_cast<std::int16_t>(number), 2));
    send_prompt(out, ": ");
    ChoiceEntry entry;
    entry.line1 = without_control_bytes(context.input_line(kChoiceLineLength));
    // Tested after the control bytes are gone; an empty second line is accepted.
    if (entry.line1.empty()) return std::nullopt;
    send_prompt(out, "         : ");
    entry.line2 = without_control_bytes(context.input_line(kChoiceLineLength));
    return entry;
}

}  // namespace plebix
