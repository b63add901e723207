// The door's settings from the environment and from options ahead of the four arguments.

#include "door/door_settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plebix {
namespace {

// Each test starts from one of these: a made-up environment and argument list that read() hands to
// read_door_settings, so no test depends on the variables of the process running it. It is an
// aggregate, so the braces in the tests give the environment first and the arguments second.
struct Started {
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments;
};

// The lookup hands out pointers into the map of started, which is often a temporary that dies at
// the end of the caller's statement. A reading checked in later statements must therefore own its
// text.
SettingsReading read(const Started& started) {
    return read_door_settings(started.arguments, [&started](const char* name) -> const char* {
        const auto found = started.environment.find(name);
        // A name missing from the map yields nullptr, as std::getenv does, so unset stays distinct
        // from set to an empty string.
        return found == started.environment.end() ? nullptr : found->second.c_str();
    });
}

TEST(DoorSettings, DefaultsWithNothingSet) {
    const SettingsReading reading = read({{}, {"1", "1", ".", "/P"}});
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(reading.options, 0u);
    // The line, console and log settings test false while unset, yet compare with text once given.
    EXPECT_FALSE(reading.settings.line);
    EXPECT_FALSE(reading.settings.console);
    EXPECT_FALSE(reading.settings.telnet);
    EXPECT_EQ(reading.settings.charset, CallerCharset::cp437);
    EXPECT_EQ(reading.settings.idle_minutes, 10);
    EXPECT_FALSE(reading.settings.log);
}

TEST(DoorSettings, EveryVariableHasItsOptionAndTheOptionWins) {
    const SettingsReading from_environment = read({{{"PLEBIX_LINE", "/dev/ttyS0"},
                                                    {"PLEBIX_CONSOLE", "/dev/pts/3"},
                                                    {"PLEBIX_TELNET", "1"},
                                                    {"PLEBIX_CHARSET", "UTF-8"},
                                                    {"PLEBIX_IDLE_MINUTES", "0"},
                                                    {"PLEBIX_LOG", "none"}},
                                                   {"1", "32", ".", "/P"}});
    EXPECT_EQ(from_environment.error, "");
    EXPECT_EQ(from_environment.settings.line, "/dev/ttyS0");
    EXPECT_EQ(from_environment.settings.console, "/dev/pts/3");
    EXPECT_EQ(from_environment.settings.telnet, true);
    // The variable is spelled UTF-8 here and utf-8 in the reading below, so upper case has to be
    // accepted too.
    EXPECT_EQ(from_environment.settings.charset, CallerCharset::utf8);
    // Zero is a real value and must replace the default of 10, not count as unset.
    EXPECT_EQ(from_environment.settings.idle_minutes, 0);
    EXPECT_EQ(from_environment.settings.log, "none");

    // Five variables compete with options of different values, while the console comes from its
    // option alone. --telnet=0 over PLEBIX_TELNET=1 shows that an option can also switch a setting
    // off.
    const SettingsReading both =
        read({{{"PLEBIX_LINE", "/dev/ttyS0"},
               {"PLEBIX_CHARSET", "utf-8"},
               {"PLEBIX_TELNET", "1"},
               {"PLEBIX_IDLE_MINUTES", "5"},
               {"PLEBIX_LOG", "none"}},
              {"--line=tcp:127.0.0.1:4711", "--console=/dev/pts/9", "--telnet=0", "--charset=utf-8-input",
               "--idle-minutes=30", "--log=/var/log/plebix.log", "1", "32", ".", "/P"}});
    EXPECT_EQ(both.error, "");
    // Only the leading options are counted, so 6 is also the index of the first of the four
    // arguments, "1".
    EXPECT_EQ(both.options, 6u);
    EXPECT_EQ(both.settings.log, "/var/log/plebix.log");
    EXPECT_EQ(both.settings.line, "tcp:127.0.0.1:4711");
    EXPECT_EQ(both.settings.console, "/dev/pts/9");
    EXPECT_EQ(both.settings.telnet, false);
    EXPECT_EQ(both.settings.charset, CallerCharset::utf8_input);
    EXPECT_EQ(both.settings.idle_minutes, 30);
}

TEST(DoorSettings, OptionsEndAtTheFirstArgumentThatIsNoSetting) {
    EXPECT_EQ(read({{}, {"--charset=auto", "--help"}}).options, 1u);
    // The "1" ends the options, so the --telnet=1 behind it is not counted: the result is 1, not
    // 2.
    EXPECT_EQ(read({{}, {"--charset=auto", "1", "--telnet=1"}}).options, 1u);
    EXPECT_EQ(read({{}, {"--charset=auto"}}).settings.charset, CallerCharset::automatic);
}

TEST(DoorSettings, AnUnknownOptionOrAValueASettingCannotTakeIsAnError) {
    struct Case {
        Started started;
        std::string error;
    };
    // The messages are compared in full. Each names the source of the bad value, the variable or
    // the option, and an empty argument list still reports a bad variable. Port 99999 has to be
    // refused because modulo 65536 it would become 34463, a valid port.
    const Case cases[] = {
        {{{}, {"--colour=red", "1", "1", ".", "/P"}}, "plebix: unknown option --colour"},
        {{{}, {"--charset=latin1"}},
         "plebix: --charset cannot be \"latin1\": it takes cp437, utf-8, utf-8-input or auto"},
        {{{{"PLEBIX_CHARSET", "utf8x"}}, {}},
         "plebix: PLEBIX_CHARSET cannot be \"utf8x\": it takes cp437, utf-8, utf-8-input or auto"},
        {{{}, {"--idle-minutes=ten"}}, "plebix: --idle-minutes cannot be \"ten\": it takes minutes from 0 to 1440"},
        {{{}, {"--idle-minutes=-1"}}, "plebix: --idle-minutes cannot be \"-1\": it takes minutes from 0 to 1440"},
        {{{{"PLEBIX_IDLE_MINUTES", "99999"}}, {}},
         "plebix: PLEBIX_IDLE_MINUTES cannot be \"99999\": it takes minutes from 0 to 1440"},
        {{{{"PLEBIX_TELNET", "maybe"}}, {}}, "plebix: PLEBIX_TELNET cannot be \"maybe\": it takes 1 or 0"},
        // Only the two words the message names, so that what works is what it says.
        {{{{"PLEBIX_TELNET", "yes"}}, {}}, "plebix: PLEBIX_TELNET cannot be \"yes\": it takes 1 or 0"},
        {{{}, {"--telnet=off"}}, "plebix: --telnet cannot be \"off\": it takes 1 or 0"},
        // getaddrinfo would connect to 99999 modulo 65536.
        {{{}, {"--line=tcp:127.0.0.1:99999"}},
         "plebix: --line cannot be \"tcp:127.0.0.1:99999\": it takes a device or tcp:HOST:PORT (PORT 1-65535)"},
        {{{{"PLEBIX_LINE", "tcp:bbs:"}}, {}},
         "plebix: PLEBIX_LINE cannot be \"tcp:bbs:\": it takes a device or tcp:HOST:PORT (PORT 1-65535)"},
    };
    // EXPECT_EQ does not stop the loop, so one wrong message does not hide the cases after it.
    for (const Case& c : cases) EXPECT_EQ(read(c.started).error, c.error);
}

}  // namespace
}  // namespace plebix
