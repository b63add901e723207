/*
 * Answers a request for help or the version before anything else of a run happens.
 * run_door_process asks here first and returns at once when there is an answer, so the text
 * appears even beside a setting that would be refused, and no log, line or console is opened for
 * it. The texts are built in, and the stream is the caller's choice.
 */
#include "app/door_help.hpp"

#include <string_view>

#include "util/version.hpp"

namespace plebix {
namespace {

// Adjacent literals join into one string, so each line must carry its own \n. The defaults and
// exit statuses are written out by hand: a change to the settings or to a returned code, such as
// the 2 of run_door_process, has to be made here too.
constexpr const char* kHelp =
    "Usage: plebix [--SETTING=VALUE]... NODE DROPFILE-TYPE DROPFILE-DIRECTORY /P|/S\n"
    "The Plebix voting door. A BBS starts it for one caller, who lists the open\n"
    "topics, votes, adds choices and topics and sees the results; the sysop at the\n"
    "console can also delete topics, chat and move the caller's time limit.\n"
    "\n"
    "  NODE                the node number, 0 or more\n"
    "  DROPFILE-TYPE       0 DORINFOn.DEF, 1 DOOR.SYS, 2 CHAIN.TXT, 32 DOOR32.SYS,\n"
    "                      10 local mode (no drop file)\n"
    "  DROPFILE-DIRECTORY  the directory that holds the drop file\n"
    "  /P                  voting mode\n"
    "  /S                  status mode: exit status 1 when a topic waits for the\n"
    "                      caller's vote\n"
    "\n"
    "Settings, each also read from its environment variable; the option wins:\n"
    "      --line=DEVICE|tcp:HOST:PORT  the caller's line, not standard input and\n"
    "                          output (PLEBIX_LINE)\n"
    "      --console=DEVICE    the terminal where the sysop watches a remote caller\n"
    "                          (PLEBIX_CONSOLE)\n"
    "      --telnet=1|0        speak telnet on the line, or never (PLEBIX_TELNET)\n"
    "      --charset=SET       the caller's characters: cp437 (the default), utf-8,\n"
    "                          utf-8-input or auto (PLEBIX_CHARSET)\n"
    "      --idle-minutes=N    no key for N minutes ends a remote run, 0 never; 10\n"
    "                          (PLEBIX_IDLE_MINUTES)\n"
    "      --log=FILE|syslog|none  where the door logs each run: syslog (the\n"
    "                          default), appended to FILE, or nowhere (PLEBIX_LOG)\n"
    "  -h, --help              display this help and exit\n"
    "      --version           output version information and exit\n"
    "\n"
    "The door works in the current directory: VOTES.DAT and USER_IDX.DAT\n"
    "(plebix-admin init makes a board) and the screen files SYSOP.MNU, USER.MNU,\n"
    "LIST.HDR and RESULT.HDR.\n"
    "\n"
    "Exit status: 0 at the end of a run or when the time is up, 1 on a hang-up, a\n"
    "missing drop file or a wrong command line (and in status mode as above), 2 for\n"
    "a setting the door cannot use.\n"
    "See plebix(1) and plebix-admin(8).\n";

void write_version(std::ostream& out) { out << "plebix (Plebix) " << kPlebixVersion << "\n" << kVersionNotice << "\n"; }

}  // namespace

// Arguments are compared whole and the first match wins: "--version --help" prints the version
// only, and "--help=1" matches nothing. Each pointer must be a terminated string, so the null that
// ends argv must stay out of the span.
std::optional<int> answer_help_or_version(std::span<const char* const> arguments, std::ostream& out) {
    for (const std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << kHelp;
            return 0;
        }
        if (argument == "--version") {
            write_version(out);
            return 0;
        }
    }
    // Distinct from an answer of 0: the caller tests whether a value is there, not what it is.
    return std::nullopt;
}

}  // namespace plebix
