#include "app/plebix_main.hpp"

#include <iostream>

#include "app/app_context.hpp"
#include "app/command_line.hpp"
#include "app/door_help.hpp"
#include "app/main_menu.hpp"
#include "app/status_mode.hpp"
#include "app/usage_screen.hpp"
#include "door/door_runtime.hpp"
#include "door/door_startup.hpp"
#include "door/load_dropfile.hpp"
#include "door/run_description.hpp"

namespace plebix {
namespace {

// A drop file the door could read only in part is named in the log; when it leaves the
// caller no time at all the run is over at once, so it is said on standard error too,
// where the sysop trying the entry looks.
void report_drop_file_problems(const DoorInfo& info, const DoorLog& log, const Clock& clock) {
    const bool ends_at_once = info.time_check && info.end_time <= clock.now_seconds();
    for (const std::string& problem : info.drop_file_problems) {
        log.write("drop file: " + problem);
        if (ends_at_once) std::cerr << "plebix: " << problem << "\n";
    }
}

}  // namespace

int plebix_main(std::span<const char* const> arguments, DoorPlatform& platform, const Clock& clock,
                const DoorSettings& settings, DoorLog log) {
    const CommandLineReading reading = parse_command_line(arguments);
    if (!reading.line) {
        log.set_end_reason("usage: " + reading.why);
        DoorRuntime runtime(platform.console(true), clock);
        show_usage(runtime.console);
        if (!runtime.device().is_terminal()) std::cerr << kUsageErrorLine << "\n";
        return 1;
    }
    const CommandLine& command_line = *reading.line;
    log.set_node(command_line.node);
    // The drop file says whether a caller is on a line, and so where the console is.
    DoorInfo info;
    info.title = "Plebix - V1.0";
    load_dropfile(info, command_line.dropfile_type, command_line.node, command_line.dropfile_path, clock);
    info.telnet_line = settings.telnet.value_or(info.telnet_line);
    info.charset = settings.charset;
    info.idle_minutes = settings.idle_minutes;
    log.set_node(info.node);
    log.write(describe_start(info, settings, command_line.dropfile_type));
    report_drop_file_problems(info, log, clock);
    DoorRuntime runtime(platform.console(info.local_mode), clock);
    if (info.local_mode && !runtime.device().is_terminal()) {
        // Nobody could type at it or see it: it would wait for keys until killed, as a
        // door run on a caller's socket as if it were local would after the hang-up.
        std::cerr << kNoLocalTerminalLine << "\n";
        return 1;
    }
    runtime.show_kit_banner = false;
    runtime.info = std::move(info);
    runtime.log = log;
    door_init(runtime, platform);
    AppContext context(runtime, VoteStore(".", runtime, system_file_calls(), runtime.clock()));
    if (command_line.status_mode) {
        const int code = run_status_mode(context);
        log.set_end_reason(code == 0 ? "status mode, nothing to vote on" : "status mode, topics wait");
        return code;
    }
    const int code = run_voting_mode(context);
    log.set_end_reason("quit");
    return code;
}

}  // namespace plebix
