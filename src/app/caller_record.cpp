#include "app/caller_record.hpp"

#include "app/unstored_change.hpp"
#include "util/control_bytes.hpp"
#include "util/end_of_run.hpp"

namespace plebix {

void read_user_idx(AppContext& context) {
    // A change a node left unfinished when it died is finished before anything is read.
    // One that cannot be finished now is tried again, and said, by the next change.
    context.store.finish_unfinished_change();
    // The names key the caller's record and become the creator of the caller's topics:
    // no control byte from a drop file gets that far.
    UserLookup lookup = context.store.find_or_add_caller(without_control_bytes(context.caller_first_name()),
                                                         without_control_bytes(context.caller_last_name()));
    if (lookup.status.ok()) {
        context.current_user = std::move(lookup.caller);
        return;
    }
    context.log().write("caller's record: " + lookup.status.message() + permission_detail(lookup.status));
    Output& out = context.out;
    out.send_string("\n\rError creatings USER_IDX.DAT in read_user_idx function.\n\r");
    out.send_string(lookup.status.message() + "\n\r");
    out.send_string("Please alert the author of this problem.\n\r");
    out.send_string("Press any key to continue...");
    context.get_key();
    out.send_string("\n\rExiting...\n\r");
    context.door_exit();
    throw EndOfRun{1, "the caller's record could not be read or made: " + lookup.status.message()};
}

bool has_voted(const AppContext& context, int slot) { return context.current_user.vote[slot] != 0; }

}  // namespace plebix
