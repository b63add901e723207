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

}  // namespace plebix
