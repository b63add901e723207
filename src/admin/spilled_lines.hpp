#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plebix {

// The lines of a report in the order they were added, kept in memory up to a bound and
// past it in an unlinked temporary file: a file of millions of damaged records is
// reported in a few megabytes.
class SpilledLines {
public:
    // REQUIRES: line holds no '\n'.
    void add(std::string_view line);
    bool empty() const { return !spilled_ && memory_.empty(); }
    // Calls visit for each line in order. Throws std::runtime_error when the temporary
    // file cannot be written or read back.
    void each(const std::function<void(std::string_view)>& visit) const;

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void spill();

    std::string memory_;  // lines, each ending in '\n'
    std::unique_ptr<std::FILE, Closer> file_;
    bool spilled_ = false;
};

}  // namespace plebix
