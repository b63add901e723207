#include <optional>

#include "app/caller_record.hpp"
#include "app/prompts.hpp"
#include "app/topic_editing.hpp"
#include "app/unstored_change.hpp"

namespace plebix {
namespace {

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

// true when the topic was deleted.
bool delete_entry(AppContext& context, const ActiveIdxEntry& entry) {
    context.out.set_color(PcColor::white, PcBackground::black);
    context.out.send_string("\n\rWorking...");
    const DeleteOutcome outcome = context.store.store_topic_deletion(entry.slot, as_chosen(context, entry));
    report_unstored_change_and_wait(context, outcome.result, outcome.status);
    return outcome.result == ChangeResult::stored;
}

}  // namespace

void delete_topic(AppContext& context) {
    if (context.active_idx.empty()) {
        no_more_questions(context);
        return;
    }
    const std::optional<std::int16_t> number = ask_topic_number(context, "Delete which topic");
    if (!number) return;
    // A deletion cleared the caller's own vote in the file too; the copy in memory
    // follows the file. After a deletion that was not stored there is nothing to follow,
    // and a USER_IDX.DAT that could not be written must not end the run on top of the
    // line that said so.
    if (!is_topic_number(context, *number) ||
        delete_entry(context, context.active_idx[static_cast<std::size_t>(*number - 1)])) {
        read_user_idx(context);
    }
    context.refresh_index();
}

}  // namespace plebix
