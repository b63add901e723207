#include "app/plebix_main.hpp"

#include <iostream>

#include "app/app_context.hpp"
#include "app/door_help.hpp"
#include "app/command_line.hpp"
#include "app/main_menu.hpp"
#include "app/status_mode.hpp"
#include "app/usage_screen.hpp"
#include "door/door_runtime.hpp"
#include "door/door_startup.hpp"
#include "door/load_dropfile.hpp"

namespace plebix {

int plebix_main(std::span<const char* const> arguments, DoorPlatform& platform, const Clock& clock,
                const DoorSettings& settings) {
    const auto command_line = parse_command_line(arguments);
    if (!command_line) {
        DoorRuntime runtime(platform.console(true), clock);
        show_usage(runtime.console);
        if (!runtime.device().is_terminal()) std::cerr << kUsageErrorLine << "\n";
        return 1;
    }
    // The drop file says whether a caller is on a line, and so where the console is.
    DoorInfo info;
    info.title = "Plebix - V1.0";
    load_dropfile(info, command_line->dropfile_type, command_line->node, command_line->dropfile_path, clock);
    info.telnet_line = settings.telnet.value_or(info.telnet_line);
    info.charset = settings.charset;
    info.idle_minutes = settings.idle_minutes;
    DoorRuntime runtime(platform.console(info.local_mode), clock);
    if (info.local_mode && !runtime.device().is_terminal()) {
        // Nobody could type at it or see it: it would wait for keys until killed, as a
        // door run on a caller's socket as if it were local would after the hang-up.
        std::cerr << kNoLocalTerminalLine << "\n";
        return 1;
    }
    runtime.show_kit_banner = false;
    runtime.info = std::move(info);
    door_init(runtime, platform);
    AppContext context(runtime, VoteStore(".", runtime));
    if (command_line->status_mode) return run_status_mode(context);
    return run_voting_mode(context);
}

}  // namespace plebix
