/*
 * Turns the number a caller sees into a slot, reads the topic there and hands that very record to
 * the store with the deletion, so that a topic that changed in between is refused. The outcome
 * becomes one line on out or err and the exit value.
 */
#include "admin/delete_command.hpp"

#include "admin/admin_command.hpp"
#include "admin/list_command.hpp"
#include "admin/readable_text.hpp"
#include "store/vote_store.hpp"

namespace plebix {

int delete_topic_number(const AdminContext& context, int number) {
    VoteStore store(context.directory, context.hooks);
    const std::optional<int> found = slot_of_topic_number(context, store, number);
    if (!found) return kAdminProblem;
    const int slot = *found;
    const std::optional<TopicRecord> shown = store.read_topic(slot);
    // A slot that no longer reads as a topic counts as topic_gone without asking the store, so
    // shown is set whenever the result is stored.
    const DeleteOutcome outcome =
        shown ? store.store_topic_deletion(slot, *shown) : DeleteOutcome{ChangeResult::topic_gone, {}};
    switch (outcome.result) {
    case ChangeResult::stored:
        context.out << "Deleted topic " << number << " (slot " << slot << "): " << readable_text(shown->topic_text)
                    << "\n";
        return kAdminSuccess;
    case ChangeResult::topic_gone:
        context.err << "Topic " << number << " changed while it was being deleted; nothing was deleted\n";
        return kAdminProblem;
    default:
        context.err << (outcome.status.ok() ? "The topic could not be deleted" : outcome.status.message()) << "\n";
        return kAdminProblem;
    }
}

}  // namespace plebix
