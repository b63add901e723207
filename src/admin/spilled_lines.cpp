/*
 * Collects lines in a memory buffer and moves the buffer to a temporary file when it reaches the
 * bound, so the file holds the older lines and memory_ the newer ones. Reading back goes through
 * the file first and then the buffer, which keeps the order, and leaves the file ready for more
 * lines.
 */
#include "admin/spilled_lines.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace plebix {
namespace {

constexpr std::size_t kMemoryBytes = 1 << 20;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("the report's temporary file cannot be ") + what + ": " +
                             std::strerror(errno));
}

}  // namespace

void SpilledLines::add(std::string_view line) {
    memory_.append(line);
    memory_.push_back('\n');
    if (memory_.size() >= kMemoryBytes) spill();
}

void SpilledLines::spill() {
    if (!file_) {
        file_.reset(std::tmpfile());
        // Without a temporary file the lines stay in memory, as a report of a small file would.
        if (!file_) return;
    }
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_.get()) != memory_.size()) fail("written");
    memory_.clear();
    spilled_ = true;
}

void SpilledLines::each(const std::function<void(std::string_view)>& visit) const {
    std::string pending;
    // A chunk may end inside a line; pending carries that piece over. If one chunk ends in "ab"
    // and the next starts with "c" and a newline, visit gets "abc". The view passed to visit is
    // good only during the call.
    const auto lines_of = [&](std::string_view bytes) {
        for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
            if (pending.empty()) {
                visit(bytes.substr(0, end));
            } else {
                pending.append(bytes.substr(0, end));
                visit(pending);
                pending.clear();
            }
        }
        pending.append(bytes);
    };
    if (spilled_) {
        // Buffered writes may fail only now, so the flush is checked before reading.
        if (std::fflush(file_.get()) != 0) fail("written");
        std::rewind(file_.get());
        std::vector<char> chunk(64 * 1024);
        while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_.get())) {
            lines_of({chunk.data(), got});
        }
        if (std::ferror(file_.get())) fail("read back");
        // Further lines go on after those already there.
        std::fseek(file_.get(), 0, SEEK_END);
    }
    lines_of(memory_);
}

}  // namespace plebix
