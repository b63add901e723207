/*
 * Turns environment variables and leading "--name=value" arguments into one DoorSettings. Both
 * passes look settings up in the same table, whose entries pair a variable and an option with the
 * function that checks and stores the value. The environment is read first and the arguments
 * second, so an option overwrites what its variable gave. The first value that is refused ends the
 * reading with a one-line error.
 */
#include "door/door_settings.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

#include "door/tcp_connect.hpp"

namespace plebix {
namespace {

// The error text in kSettings spells this limit out as 1440, so the two have to change together.
constexpr int kMostIdleMinutes = 24 * 60;

std::string lower_case(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, so a char above 127 goes
    // through unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Takes the value into the settings; false when the setting cannot take it.
using Apply = bool (*)(DoorSettings&, std::string_view);

struct Setting {
    const char* variable;
    const char* option;
    Apply apply;
    const char* values;  // what it takes, for the error
};

// Only the "tcp:" form is checked here; any other text is stored as a device name without being
// opened.
bool apply_line(DoorSettings& settings, std::string_view value) {
    if (value.starts_with("tcp:") && !tcp_address(value)) return false;
    settings.line = std::string(value);
    return true;
}

bool apply_log(DoorSettings& settings, std::string_view value) {
    settings.log = std::string(value);
    return true;
}

bool apply_console(DoorSettings& settings, std::string_view value) {
    settings.console = std::string(value);
    return true;
}

// Exactly the two words its error names: a "yes" taken here would let "true" or "y" pass
// as well by the same reasoning, and a sysop could not tell which ones work.
bool apply_telnet(DoorSettings& settings, std::string_view value) {
    if (value == "1") {
        settings.telnet = true;
    } else if (value == "0") {
        settings.telnet = false;
    } else {
        return false;
    }
    return true;
}

bool apply_charset(DoorSettings& settings, std::string_view value) {
    struct Name {
        const char* name;
        CallerCharset charset;
    };
    constexpr Name kNames[] = {{"cp437", CallerCharset::cp437},
                               {"utf-8", CallerCharset::utf8},
                               {"utf-8-input", CallerCharset::utf8_input},
                               {"auto", CallerCharset::automatic}};
    // The value is folded before it is compared, so "UTF-8" matches "utf-8"; the names in the
    // table must therefore stay in lower case.
    const std::string lower = lower_case(value);
    for (const Name& name : kNames) {
        if (lower == name.name) {
            settings.charset = name.charset;
            return true;
        }
    }
    return false;
}

bool apply_idle_minutes(DoorSettings& settings, std::string_view value) {
    int minutes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minutes);
    // The end check refuses trailing text: "10m" parses as 10 but stops at the "m". An empty
    // value, a leading "+" or a number too big for int comes back as an error, and "-1" parses but
    // fails the range.
    if (error != std::errc{} || end != value.data() + value.size() || minutes < 0 || minutes > kMostIdleMinutes) {
        return false;
    }
    settings.idle_minutes = minutes;
    return true;
}

// The log first, so that a bad value of another setting is logged where the sysop asked.
constexpr std::array<Setting, 6> kSettings = {{
    {"PLEBIX_LOG", "log", apply_log, "a file, syslog or none"},
    {"PLEBIX_LINE", "line", apply_line, "a device or tcp:HOST:PORT (PORT 1-65535)"},
    {"PLEBIX_CONSOLE", "console", apply_console, "a terminal device"},
    {"PLEBIX_TELNET", "telnet", apply_telnet, "1 or 0"},
    {"PLEBIX_CHARSET", "charset", apply_charset, "cp437, utf-8, utf-8-input or auto"},
    {"PLEBIX_IDLE_MINUTES", "idle-minutes", apply_idle_minutes, "minutes from 0 to 1440"},
}};

std::string bad_value(std::string_view name, std::string_view value, const Setting& setting) {
    return "plebix: " + std::string(name) + " cannot be \"" + std::string(value) + "\": it takes " + setting.values;
}

}  // namespace

SettingsReading read_door_settings(std::span<const char* const> arguments, const EnvironmentLookup& environment) {
    SettingsReading reading;
    for (const Setting& setting : kSettings) {
        const char* value = environment(setting.variable);
        // An empty variable is skipped before its apply function runs, so the default stands.
        if (value == nullptr || *value == '\0') continue;
        if (!setting.apply(reading.settings, value)) {
            reading.error = bad_value(setting.variable, value, setting);
            return reading;
        }
    }
    for (const char* argument : arguments) {
        const std::string_view text = argument;
        const std::size_t equals = text.find('=');
        if (!text.starts_with("--") || equals == std::string_view::npos) break;
        // For "--idle-minutes=5" the "=" is at index 14, so the name is the 12 characters from
        // index 2 and the value is "5". A later "=" stays part of the value.
        const std::string_view name = text.substr(2, equals - 2);
        const std::string_view value = text.substr(equals + 1);
        const Setting* found = nullptr;
        for (const Setting& setting : kSettings) {
            if (name == setting.option) found = &setting;
        }
        if (found == nullptr) {
            reading.error = "plebix: unknown option --" + std::string(name);
            return reading;
        }
        // An option with an empty value still counts as an option, but leaves what the environment
        // or an earlier option set.
        if (!value.empty() && !found->apply(reading.settings, value)) {
            reading.error = bad_value(text.substr(0, equals), value, *found);
            return reading;
        }
        ++reading.options;
    }
    return reading;
}

}  // namespace plebix
