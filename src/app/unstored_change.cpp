#include "app/unstored_change.hpp"

#include <cerrno>
#include <string>

#include "app/dialogue_colors.hpp"
#include "util/file_access.hpp"

namespace plebix {

std::string permission_detail(const FileStatus& status) {
    // Nodes that run as different users are the usual cause: the sysop needs to see both
    // sides of the refusal to mend it.
    if (status.error() != EACCES && status.error() != EPERM) return {};
    return " (" + status.file_name() + ": " + describe_file_access(status.file_name()) + "; the door runs as " +
           describe_running_user() + ")";
}

void report_unstored_change(AppContext& context, ChangeResult result, const FileStatus& status) {
    std::string line;
    switch (result) {
    case ChangeResult::stored: return;
    case ChangeResult::topic_gone: line = "This topic was changed or deleted meanwhile; nothing was stored."; break;
    case ChangeResult::topic_closed: line = "This topic has closed meanwhile; nothing was stored."; break;
    case ChangeResult::level_too_low:
        line = "Your security level may not vote on this topic; nothing was stored.";
        break;
    case ChangeResult::choice_refused: line = "This topic takes no such choice now; nothing was stored."; break;
    case ChangeResult::no_free_slot: line = "All 50 topic slots are in use; nothing was stored."; break;
    case ChangeResult::file_problem: line = status.message() + "; nothing was stored."; break;
    case ChangeResult::undo_failed:
        // Part of the change may be in the files; plebix-admin check shows the sysop which.
        line = status.message() + "; your change could not be stored. Please tell your sysop.";
        break;
    }
    context.log().write("change not stored: " + line + permission_detail(status));
    context.out.set_color(PcColor::white, PcBackground::black);
    context.out.send_string("\n\r" + line + "\n\r");
}

void report_unstored_change_and_wait(AppContext& context, ChangeResult result, const FileStatus& status) {
    if (result == ChangeResult::stored) return;
    report_unstored_change(context, result, status);
    send_label(context.out, "Press any key to continue...");
    context.get_key();
}

}  // namespace plebix
