/*
 * Runs the door's status mode from start to end, with the box it opens on. Output goes out as
 * coloured pieces on black, which the rule lines and the title share. The caller is looked up
 * first, then the caller's rights are handed to the store, and only then are the unvoted topics
 * counted. That single count picks the message and, after the key wait and the door's exit, the
 * return value.
 */
#include "app/status_mode.hpp"

#include <string>

#include "app/caller_record.hpp"
#include "app/dialogue_colors.hpp"

namespace plebix {
namespace {

constexpr int kBannerPauseMs = 500;

struct Piece {
    PcColor color;
    std::string text;
};

void send_pieces(Output& out, std::initializer_list<Piece> pieces) {
    for (const Piece& piece : pieces) {
        out.set_color(piece.color, PcBackground::black);
        out.send_string(piece.text);
    }
}

void send_rule(Output& out) {
    const std::string five(5, '\xC4');
    // The runs are 5, 5, 58, 5 and 5 characters, 78 in all; only the last piece carries the line
    // break.
    send_pieces(out, {{PcColor::dark_grey, five},
                      {PcColor::light_grey, five},
                      {PcColor::white, std::string(58, '\xC4')},
                      {PcColor::light_grey, five},
                      {PcColor::dark_grey, five + "\n\r"}});
}

}  // namespace

void show_banner(AppContext& context) {
    Output& out = context.out;
    out.clear_screen();
    send_rule(out);
    send_pieces(out, {{PcColor::green, "   Plebix v1.0 "},
                      {PcColor::light_green, "\xC4"},
                      {PcColor::green, " by the Plebix developers "},
                      {PcColor::light_green, "\xC4"},
                      {PcColor::green, " Every vote counted\n\r"}});
    send_rule(out);
    context.delay_ms(kBannerPauseMs);
}

int run_status_mode(AppContext& context) {
    Output& out = context.out;
    show_banner(context);
    read_user_idx(context);
    context.store.set_caller_rights(context.caller_rights());
    const int unvoted_topics = context.store.count_unvoted(context.current_user);
    out.set_color(PcColor::white, PcBackground::black);
    if (unvoted_topics != 0) {
        out.door_printf_centered(4, "You have not voted on %d question(s).\n\r", unvoted_topics);
    } else {
        out.door_printf_centered(4, "You have voted on all the available questions.\n\r");
    }
    send_label(out, "                         Press any key to continue...");
    context.get_key();
    context.door_exit();
    // The count itself is not returned: three waiting topics give 1, just as one does.
    return unvoted_topics != 0 ? 1 : 0;
}

}  // namespace plebix
