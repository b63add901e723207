#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plebix {

// The most characters of one drop-file line that are kept.
inline constexpr std::size_t kDropLineMax = 36;
// The same for DOOR32.SYS, whose lines carry no such limit: enough for any name or BBS
// name a package writes, and a bound on what a broken file can make the door hold.
inline constexpr std::size_t kDoor32LineMax = 255;

// The bytes of a drop file and how far they have been read.
struct DropFileText {
    std::string bytes;
    std::size_t position = 0;
};

// The next line of a drop file read as DOS text: every carriage return is dropped, a line
// feed ends the line, a Ctrl-Z ends the file. At most max characters are kept; the rest
// of a longer line is skipped, so the next call starts on the next line. At the end of
// the file the line is empty, on this call and every later one.
std::string read_drop_line(DropFileText& file, std::size_t max = kDropLineMax);

// The first lines of a drop file, addressed by the 1-based line numbers of its layout. A
// file with fewer lines gives empty ones for those missing.
class DropLines {
public:
    DropLines(DropFileText file, int count, std::size_t line_max = kDropLineMax);

    // REQUIRES: 1 <= number <= count.
    const std::string& line(int number) const;
    // Whether the file reaches that line at all (an empty line is there; one after the end
    // of the file or a Ctrl-Z is not).
    bool present(int number) const { return number <= present_; }

private:
    std::vector<std::string> lines_;
    int present_ = 0;
};

}  // namespace plebix
