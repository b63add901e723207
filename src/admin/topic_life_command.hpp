#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "admin/admin_command.hpp"
#include "admin/admin_context.hpp"
#include "store/topic_settings.hpp"

namespace plebix {

// The settings args make of settings at now; nothing when a time is not one the sysop
// may give, or the opening would not come before the closing (said on err).
std::optional<TopicSettings> apply_setting_args(const TopicSettingArgs& args, TopicSettings settings, std::int64_t now,
                                                std::ostream& err);

// topic N: sets what the options give (none: shows the settings). close N, reopen N:
// the manual close, and its end (a closing time already past is cleared with it, so the
// topic opens). board: the board's settings, likewise.
int run_topic_command(const AdminContext& context, int number, const TopicSettingArgs& args);
int close_topic(const AdminContext& context, int number, const std::string& closed_by);
int reopen_topic(const AdminContext& context, int number);
int run_board_command(const AdminContext& context, const BoardSettingArgs& args);

}  // namespace plebix
