#pragma once

#include "e2e/remote_run.hpp"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plebix {

// The status line's clock on the sysop's console, as the end-to-end tests read it.

inline constexpr std::chrono::seconds kClockTimeout{5};
inline constexpr int kStatusClockRow = 25;
inline constexpr int kClockColumn = 65;

inline bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The time left on the status line's clock in seconds; none while the row shows no clock
// at its column.
inline std::optional<int> status_clock(const ScreenReader& console) {
    std::string text;
    for (int column = kClockColumn; column <= console.columns(); ++column) {
        text += console.cell(column, kStatusClockRow).text;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    const std::size_t first = text.find(':');
    const std::size_t second = text.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) return std::nullopt;
    const std::string hours = text.substr(0, first);
    const std::string minutes = text.substr(first + 1, second - first - 1);
    const std::string seconds = text.substr(second + 1);
    if (hours.size() < 2 || minutes.size() != 2 || seconds.size() != 2) return std::nullopt;
    if (!all_digits(hours) || !all_digits(minutes) || !all_digits(seconds)) return std::nullopt;
    return std::stoi(hours) * 3600 + std::stoi(minutes) * 60 + std::stoi(seconds);
}

// Waits until the console's clock reads within [low, high] seconds and returns it;
// throws with the screens when it does not.
inline int await_clock(RemoteRun& run, int low, int high) {
    std::optional<int> shown;
    const auto in_range = [&](const ScreenReader& console) {
        shown = status_clock(console);
        return shown && *shown >= low && *shown <= high;
    };
    if (!run.door().wait_until(run.console(), in_range, kClockTimeout)) {
        throw std::runtime_error("the status clock did not come to " + std::to_string(low) + "-" +
                                 std::to_string(high) + " s; " + run.door().describe());
    }
    return *shown;
}

}  // namespace plebix
