/*
 * Each sender sets its colour before its text and restores nothing, so the last call decides how
 * later output looks; send_prompt ends on a bare colour change for that reason.
 */
#include "app/dialogue_colors.hpp"

namespace plebix {

void send_label(Output& out, std::string_view label) {
    out.set_color(PcColor::green, PcBackground::black);
    out.send_string(label);
}

void send_value(Output& out, std::string_view value) {
    out.set_color(PcColor::white, PcBackground::black);
    out.send_string(value);
}

void send_label_value(Output& out, std::string_view label, std::string_view value) {
    send_label(out, label);
    send_value(out, value);
}

void send_prompt(Output& out, std::string_view label) {
    send_label(out, label);
    out.set_color(PcColor::white, PcBackground::black);
}

}  // namespace plebix
