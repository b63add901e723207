/*
 * Builds CLI11 validators that accept a value by returning an empty string and otherwise return
 * the refusal text. Their lambdas capture by copy, so they outlive the call that made them.
 */
#include "admin/option_checks.hpp"

#include <charconv>

namespace plebix {
namespace {

std::string refusal(const std::string& given, const std::string& taken) {
    return "cannot be \"" + given + "\": it takes " + taken;
}

}  // namespace

CLI::Validator one_of(std::vector<std::string> names) {
    std::string taken;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names give "a, b or c"; testing i == 0 first keeps a lone name free of " or ".
        taken += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return CLI::Validator(
        [names, taken](std::string& given) -> std::string {
            for (const std::string& name : names) {
                if (given == name) return "";
            }
            return refusal(given, taken);
        },
        taken);
}

CLI::Validator whole_number_in(long low, long high, std::string what) {
    const std::string taken = what + " from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, taken](std::string& given) -> std::string {
            long value = 0;
            const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), value);
            // from_chars stops quietly at the first non-digit, so "40x" yields 40 and only the end
            // test refuses it; empty or overflowing input sets error.
            const bool whole = error == std::errc{} && end == given.data() + given.size();
            return whole && value >= low && value <= high ? "" : refusal(given, taken);
        },
        std::to_string(low) + "-" + std::to_string(high));
}

}  // namespace plebix
