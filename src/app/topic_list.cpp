#include "app/topic_list.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/caller_record.hpp"
#include "store/topic_settings.hpp"
#include "util/control_bytes.hpp"
#include "util/local_time.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

// A topic's state goes under its list row, beneath the topic text.
constexpr std::size_t kRowIndent = 13;

// What goes under a topic's list row: when it closed, or when it closes; nothing for a
// topic without a closing time.
std::string state_line(const TopicSettings& settings, TopicPhase phase, std::int64_t now) {
    if (phase == TopicPhase::closed) return "closed " + local_time_text(closing_time(settings)) + ", final results";
    if (settings.closes_at == 0) return {};
    return "closes " + local_time_text(settings.closes_at) + ", " + time_until_text(now, settings.closes_at);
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

}  // namespace plebix
