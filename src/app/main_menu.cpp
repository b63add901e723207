/*
 * Runs the voting menu as a loop: refresh the index, draw the screen, read one short line, act on
 * it. The handlers share the context, whose index gives the typed numbers their meaning, so the
 * refresh has to come before the menu is shown. A handler returns to the loop, and only Q ends it.
 */
#include "app/main_menu.hpp"

#include <cctype>

#include "app/caller_record.hpp"
#include "app/dialogue_colors.hpp"
#include "app/prompts.hpp"
#include "app/results.hpp"
#include "app/topic_editing.hpp"
#include "app/voting.hpp"

namespace plebix {
namespace {

// Acts on one command, its code upper-cased; false when it was Q.
bool run_menu_command(AppContext& context, const MenuCommand& command) {
    // Zero is no topic number, so a missing number fails is_topic_number; "R" then leads to the
    // question for a topic.
    const std::int16_t number = command.number.value_or(0);
    switch (command.code) {
    case kNumberCommand:
        if (is_topic_number(context, number)) {
            vote_on_topic(context, number);
        } else {
            press_any_key(context, "\n\rInvalid number.  Press any key to continue...");
        }
        return true;
    case '#':
        context.out.send_string("\n\rEnter the number of the topic to vote on.\n\r");
        press_any_key(context, "Press any key to continue...");
        return true;
    case 'A': add_topic(context); return true;
    case 'D':
        // For a remote caller D does nothing and the menu is drawn again, as for an unknown
        // letter.
        if (context.local_mode()) delete_topic(context);
        return true;
    case 'L': list_topics(context); return true;
    case 'Q': return false;
    case 'R': results_command(context, number); return true;
    case 'V': vote_all_unvoted(context); return true;
    default: return true;
    }
}

}  // namespace

void show_menu(AppContext& context) {
    Output& out = context.out;
    out.clear_screen();
    out.show_ansi_file(context.local_mode() ? "SYSOP.MNU" : "USER.MNU");
    send_prompt(out, "\n\r                            Menu Command : ");
}

int run_voting_mode(AppContext& context) {
    read_user_idx(context);
    context.store.set_caller_rights(context.caller_rights());
    for (bool running = true; running;) {
        // A number typed at the menu is one of the topics as they stand when it is drawn.
        context.refresh_index();
        show_menu(context);
        MenuCommand command = read_menu_command(context);
        // The code comes from an unsigned char or a small constant, so it is within the range
        // toupper accepts.
        command.code = static_cast<std::int16_t>(std::toupper(command.code));
        running = run_menu_command(context, command);
    }
    // Reached only after Q; a run ended by an exception passes it by.
    context.door_exit();
    return 0;
}

}  // namespace plebix
