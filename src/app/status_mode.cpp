#include "app/status_mode.hpp"

#include <string>

#include "app/caller_record.hpp"

namespace plebix {
namespace {

constexpr int kBannerPauseMs = 500;

struct Piece {
    int color;
    std::string text;
};

void send_pieces(Output& out, std::initializer_list<Piece> pieces) {
    for (const Piece& piece : pieces) {
        out.set_color(piece.color, 8);
        out.send_string(piece.text);
    }
}

void send_rule(Output& out) {
    const std::string five(5, '\xC4');
    send_pieces(out, {{8, five}, {7, five}, {15, std::string(58, '\xC4')}, {7, five}, {8, five + "\n\r"}});
}

}  // namespace

void show_banner(AppContext& context) {
    Output& out = context.out;
    out.clear_screen();
    send_rule(out);
    send_pieces(out, {{2, "   Plebix v1.0 "},
                      {10, "\xC4"},
                      {2, " by the Plebix developers "},
                      {10, "\xC4"},
                      {2, " Every vote counted\n\r"}});
    send_rule(out);
    context.delay_ms(kBannerPauseMs);
}

int run_status_mode(AppContext& context) {
    Output& out = context.out;
    show_banner(context);
    read_user_idx(context);
    const int unvoted_topics = context.store.count_unvoted(context.current_user);
    out.set_color(15, 8);
    if (unvoted_topics != 0) {
        out.door_printf_centered(4, "You have not voted on %d question(s).\n\r", unvoted_topics);
    } else {
        out.door_printf_centered(4, "You have voted on all the available questions.\n\r");
    }
    out.set_color(2, 8);
    out.send_string("                         Press any key to continue...");
    context.get_key();
    context.door_exit();
    return unvoted_topics != 0 ? 1 : 0;
}

}  // namespace plebix
