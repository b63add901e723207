// libFuzzer target for the drop-file readers: any bytes at all, read as DORINFO1.DEF,
// DOOR.SYS, CHAIN.TXT and DOOR32.SYS, must load without a crash, and every text taken from
// them must be one drop-file line: at most kDropLineMax characters (kDoor32LineMax for
// DOOR32.SYS), no line end, no Ctrl-Z.
// The bytes are written to a file, as the readers take nothing else; any breach aborts.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "door/door_info.hpp"
#include "door/drop_file.hpp"
#include "door/drop_line.hpp"
#include "util/clock.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;

class FixedClock final : public Clock {
public:
    std::int64_t now_seconds() const override { return kNow; }
    int milliseconds_to_next_second() const override { return 1000; }
    std::int64_t monotonic_ms() const override { return 0; }
};

void require(bool condition) {
    if (!condition) std::abort();
}

// The fuzzer's own directory, made once, used for every input and removed at the end. In
// memory where the machine has /dev/shm: a file written per input costs nothing there.
class ScratchDirectory {
public:
    ScratchDirectory() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "plebix-drop-fuzz-XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratch_directory() {
    static const ScratchDirectory directory;
    return directory.path();
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(scratch_directory() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(out.good());
}

void require_one_line(const std::string& text, std::size_t line_max) {
    require(text.size() <= line_max);
    require(text.find_first_of(std::string("\r\n\x1A", 3)) == std::string::npos);
}

void require_sound(const DoorInfo& info, std::size_t line_max = kDropLineMax) {
    for (const std::string* text :
         {&info.bbs_name, &info.sysop_first_name, &info.sysop_last_name, &info.caller_first_name,
          &info.caller_last_name, &info.caller_location, &info.caller_home_phone}) {
        require_one_line(*text, line_max);
    }
    require(info.carrier_check && info.time_check && info.status_line);
    require(info.speed <= 38400);
}

}  // namespace
}  // namespace plebix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace plebix;
    const FixedClock clock;
    const std::string directory = scratch_directory().string() + "/";

    write_file("DORINFO1.DEF", data, size);
    DoorInfo dorinfo;
    read_dorinfo(dorinfo, 1, directory, clock);
    require_sound(dorinfo);
    require(dorinfo.node == 1);

    write_file("DOOR.SYS", data, size);
    DoorInfo door_sys;
    read_door_sys(door_sys, directory, clock);
    require_sound(door_sys);
    require(door_sys.bbs_name.empty());

    write_file("CHAIN.TXT", data, size);
    DoorInfo chain_txt;
    read_chain_txt(chain_txt, directory, clock);
    require_sound(chain_txt);

    write_file("DOOR32.SYS", data, size);
    DoorInfo door32_sys;
    // A DOOR32.SYS without its comm type or node, or naming a handle that is no line,
    // ends the run with exit code 1 before anything is shown: a refusal, not a fault.
    try {
        read_door32_sys(door32_sys, directory, clock);
    } catch (const EndOfRun& end) {
        require(end.exit_code == 1);
        return 0;
    }
    require_sound(door32_sys, kDoor32LineMax);
    return 0;
}
