#include <optional>

#include "app/caller_record.hpp"
#include "app/main_menu.hpp"
#include "app/results.hpp"
#include "app/topic_editing.hpp"
#include "app/unstored_change_pause.hpp"

namespace plebix {
namespace {

constexpr std::int16_t kNumberCommand = '!';
constexpr std::int16_t kListCommand = '?';

void send_prompt(Output& out, int count) {
    out.set_color(2, 8);
    out.send_string("\n\rDelete which topic (");
    out.set_color(15, 8);
    out.send_string("1");
    out.set_color(2, 8);
    out.send_string("-");
    out.set_color(15, 8);
    out.door_printf("%d", count);
    out.set_color(2, 8);
    out.send_string(",");
    out.set_color(15, 8);
    out.send_string("?");
    out.set_color(2, 8);
    out.send_string("=List) : ");
}

// The topic as the sysop chose it. The index holds no creator, so it is taken from the
// file while the slot still holds the chosen text; the store then deletes the slot only
// while it holds that same topic, never one another node put there since.
TopicRecord as_chosen(AppContext& context, const ActiveIdxEntry& entry) {
    TopicRecord chosen;
    chosen.in_use = 1;
    chosen.topic_text = entry.topic_text;
    const std::optional<TopicRecord> stored = context.store.read_topic(entry.slot);
    if (stored && stored->topic_text == entry.topic_text) chosen.creator = stored->creator;
    return chosen;
}

void delete_entry(AppContext& context, const ActiveIdxEntry& entry) {
    context.door.out.set_color(15, 8);
    context.door.out.send_string("\n\rWorking...");
    const DeleteOutcome outcome = context.store.delete_topic(entry.slot, as_chosen(context, entry));
    report_unstored_change_and_wait(context, outcome.result, outcome.problem);
}

}  // namespace

void delete_topic(AppContext& context) {
    Output& out = context.door.out;
    const int count = static_cast<int>(context.active_idx.size());
    if (count == 0) {
        out.set_color(15, 8);
        out.send_string("\n\r\n\r            No more questions left.  Press any key to continue...");
        context.door.in.get_key();
        return;
    }
    for (;;) {
        send_prompt(out, count);
        const std::int16_t code = read_menu_command(context);
        if (code == kNumberCommand) {
            if (context.menu_number >= 1 && context.menu_number <= count) {
                delete_entry(context, context.active_idx[static_cast<std::size_t>(context.menu_number - 1)]);
            }
            // A deletion cleared the caller's own vote in the file too; the copy in memory
            // follows the file.
            read_user_idx(context);
            context.active_idx = context.store.build_active_idx();
            return;
        }
        if (code != kListCommand) return;
        show_list_header(context);
        show_topic_rows(context);
    }
}

}  // namespace plebix
