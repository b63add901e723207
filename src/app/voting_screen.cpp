/*
 * Draws a topic for voting and decides whether its list has room for another choice. A running
 * line count, started at the heading's height, makes the list stop for a key between choices. The
 * numbers printed here are the ones take_choice in voting.cpp accepts, so both must count alike.
 */
#include "app/voting_screen.hpp"

#include <string>

#include "util/control_bytes.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

// The heading takes the first lines; the counter runs on from there, and past the last
// line that fits a page the caller is asked for a key before the list scrolls on.
constexpr int kLinesBeforeChoices = 5;
// From 5, fourteen one-line choices bring the count to 19, so the pause follows the fourteenth.
constexpr int kLastLineOfPage = 18;
constexpr int kLinesAfterPause = 1;

std::string numbered(int number) { return " " + pad_number(static_cast<std::int16_t>(number), 2) + "."; }

}  // namespace

// Only the topic's side of the question; offers_new_choice in voting.cpp adds the caller's rights.
bool takes_new_choice(const TopicRecord& topic) {
    return topic.allow_add != 0 && topic.defined_choices() < kMaxChoices;
}

void show_voting_screen(AppContext& context, const TopicRecord& topic, int present_choice, bool offer_new_choice) {
    Output& out = context.out;
    out.clear_screen();
    out.set_color(PcColor::white, PcBackground::black);
    out.send_string("Plebix voting\n\r\n\r");
    out.set_color(PcColor::green, PcBackground::black);
    out.door_printf("%s\n\r", without_control_bytes(topic.topic_text).c_str());
    out.set_color(PcColor::white, PcBackground::black);
    out.door_printf("     -%s\n\r\n\r", without_control_bytes(topic.creator).c_str());

    int lines = kLinesBeforeChoices;
    for (int number = 1; number <= topic.defined_choices(); ++number) {
        const ChoiceEntry& choice = topic.choices[number - 1];
        out.set_color(PcColor::light_green, PcBackground::black);
        out.send_string(numbered(number));
        out.set_color(number == present_choice ? PcColor::red : PcColor::green, PcBackground::black);
        out.door_printf("%s\n\r", without_control_bytes(choice.line1).c_str());
        ++lines;
        // Tested after cleaning, so a second line of nothing but control bytes takes no row.
        const std::string second_line = without_control_bytes(choice.line2);
        if (!second_line.empty()) {
            out.door_printf("    %s\n\r", second_line.c_str());
            ++lines;
        }
        // Checked once per choice, after both its lines, so a pause never splits a choice.
        if (lines > kLastLineOfPage) {
            out.set_color(PcColor::white, PcBackground::black);
            out.send_string("Press any key to continue...");
            context.get_key();
            out.send_string("\n\r");
            lines = kLinesAfterPause;
        }
    }

    if (offer_new_choice) {
        out.set_color(PcColor::light_green, PcBackground::black);
        // With seven choices this line is number 8, which take_choice treats as the new one.
        out.send_string(numbered(topic.defined_choices() + 1));
        out.set_color(PcColor::green, PcBackground::black);
        out.send_string("< Choose this one to add a new choice. >\n\r");
    }
}

}  // namespace plebix
