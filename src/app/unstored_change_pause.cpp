/*
 * Adds a prompt and a key wait to report_unstored_change.
 */
#include "app/unstored_change_pause.hpp"

#include "app/unstored_change.hpp"

namespace plebix {

void report_unstored_change_and_wait(AppContext& context, ChangeResult result, const FileStatus& status) {
    // Needed here too: the report's own return for stored would not stop the prompt and key wait
    // below.
    if (result == ChangeResult::stored) return;
    report_unstored_change(context, result, status);
    context.out.set_color(PcColor::green, PcBackground::black);
    context.out.send_string("Press any key to continue...");
    context.get_key();
}

}  // namespace plebix
