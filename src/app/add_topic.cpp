#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/dialogue_colors.hpp"
#include "app/prompts.hpp"
#include "app/topic_editing.hpp"
#include "app/unstored_change.hpp"
#include "util/control_bytes.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

// One typed line, kept without control bytes so that nothing typed here can reach another
// caller's terminal as an escape sequence. The editor's limit counts the dropped bytes
// too, so the kept text is never longer than max.
std::string typed_text(AppContext& context, int max) { return without_control_bytes(context.input_line(max)); }

void send_limit_lines(Output& out) {
    out.send_string("\n\r\n\rThere is a maximum of 50 voting questions at one time.  Please\n\r");
    out.send_string("ask your sysop to delete a old question so you may add one.\n\r\n\r");
}

// Fills the choices in order until a first line is left empty or all 25 are filled;
// returns how many were filled.
std::int16_t read_choices(AppContext& context, TopicRecord& record) {
    std::int16_t filled = 0;
    while (filled < kMaxChoices) {
        std::optional<ChoiceEntry> choice = ask_choice_lines(context, filled + 1);
        if (!choice) break;
        record.choices[filled] = std::move(*choice);
        ++filled;
    }
    return filled;
}

std::string creator_name(const UserRecord& caller) {
    std::string name = without_control_bytes(caller.first_name + " " + caller.last_name);
    name.resize(std::min(name.size(), kCreatorLength));
    return name;
}

void store_topic(AppContext& context, const TopicRecord& record) {
    const NewTopicOutcome outcome = context.store.store_new_topic(record);
    if (outcome.result == ChangeResult::no_free_slot) {
        // Another node took the last free slot while this caller was typing.
        send_limit_lines(context.out);
        context.out.send_string("Press any key to continue.");
        context.get_key();
    } else {
        report_unstored_change_and_wait(context, outcome.result, outcome.status);
    }
    context.refresh_index();
}

}  // namespace

TopicRecord blank_topic_record() { return TopicRecord{}; }

void add_topic(AppContext& context) {
    Output& out = context.out;
    TopicRecord record = blank_topic_record();
    const CallerRights rights = context.caller_rights();
    const std::int16_t add_level = context.store.board_settings().add_topic_level;
    if (!rights.sysop && rights.security_level < add_level) {
        out.set_color(PcColor::white, PcBackground::black);
        out.send_string("\n\rAdding a topic needs security level " + std::to_string(add_level) + "; yours is " +
                        std::to_string(rights.security_level) + ".\n\r");
        send_label(out, "Press any key to continue.");
        context.get_key();
        return;
    }
    if (!context.store.has_free_topic_slot()) {
        out.set_color(PcColor::white, PcBackground::black);
        send_limit_lines(out);
        send_label(out, "Press any key to continue.");
        context.get_key();
        return;
    }

    out.clear_screen();
    out.set_color(PcColor::white, PcBackground::black);
    out.send_string("Plebix voting addition\n\r\n\r");
    send_prompt(out, "Topic: ");
    record.topic_text = typed_text(context, kTopicTextLength);
    if (!ask_yes_no(context, "\n\rAre you sure? ")) return;
    record.allow_add = ask_yes_no(context, "\n\rAllow other users to add choices? ") ? 1 : 0;

    send_label(out, "\n\rNow enter the choices.  You have up to two lines for each\n\r");
    out.send_string("choice.  Press [Enter] on a blank first choice line to end.\n\r\n\r");
    record.choice_count = read_choices(context, record);
    record.creator = creator_name(context.current_user);

    if (!ask_yes_no(context, "\n\rAdd this topic? ")) return;
    out.set_color(PcColor::white, PcBackground::black);
    out.send_string("\n\rWorking...");
    record.in_use = 1;
    store_topic(context, record);
}

}  // namespace plebix
