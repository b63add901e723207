#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace plebix {

// Checks of option values whose refusals read as one plain line once CLI11 puts the
// option's name in front: "--width: cannot be "5": it takes a width from 40 to 200".

// One of the names, exactly.
CLI::Validator one_of(std::vector<std::string> names);
// A whole number from low to high; what names it ("a width").
CLI::Validator whole_number_in(long low, long high, std::string what);

}  // namespace plebix
