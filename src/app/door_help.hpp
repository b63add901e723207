#pragma once

#include <optional>
#include <ostream>
#include <span>

namespace plebix {

// --help (or -h) and --version anywhere on the command line: the text goes to out and the run
// ends with the exit code returned (0); nothing for any other command line.
std::optional<int> answer_help_or_version(std::span<const char* const> arguments, std::ostream& out);

// The wrong-command-line error as one line, for standard error when no one sees the
// console's usage screen.
inline constexpr const char* kUsageErrorLine =
    "plebix: Error - Command Line Parameters Not Specified or Incorrect. Usage: plebix <Node> <Dropfile Type> "
    "<Path to Door Drop File> </Program>; plebix --help tells more.";

// A local run (no caller's line: drop-file type 10, COM0, DOOR32.SYS comm type 0) whose
// standard input and output are no terminal, for standard error.
inline constexpr const char* kNoLocalTerminalLine =
    "plebix: a local run needs a terminal on standard input and output, and there is none (for a remote "
    "caller the drop file must name a line: a COM port, or DOOR32.SYS comm type 1 or 2)";

}  // namespace plebix
