#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace plebix {

// The door's log for the sysop: one line per event of a run (its start and end, a change
// that was not stored, a bad drop file or setting), to syslog (ident "plebix", facility
// user), appended to a file, or nowhere. Never to the caller's line. Copies share one log,
// so the run's end can be written by whoever outlives the rest of the run.
//
// Logging from anywhere in the door is one line: log.write("what happened").
class DoorLog {
public:
    // Receives every line, without its line end.
    using Sink = std::function<void(std::string_view line)>;

    // Off: every line is dropped.
    DoorLog();
    explicit DoorLog(Sink sink);

    // The log a PLEBIX_LOG value asks for: unset or "syslog" is syslog, "none" is off, any
    // other value a file the lines are appended to (created 0660). A file that cannot be
    // opened is one line on errors, and the log is then off: the run goes on.
    static DoorLog for_setting(const std::optional<std::string>& setting, std::ostream& errors);

    // One line; control bytes (a caller's name from a drop file may hold escapes) are
    // dropped. Lines after set_node carry "node N: " in front.
    void write(std::string_view event) const;
    void set_node(int node);

    // Why the run is ending, for the end line; the last one said wins.
    void set_end_reason(std::string_view reason);
    // "end: exit code 1, carrier lost".
    void write_end(int exit_code) const;

private:
    struct Shared {
        Sink sink;
        std::string node_prefix;
        std::string end_reason;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace plebix
