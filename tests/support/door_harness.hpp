#pragma once

#include <filesystem>
#include <string>

#include "app/app_context.hpp"
#include "door/door_runtime.hpp"
#include "door/load_dropfile.hpp"
#include "support/fakes.hpp"

namespace plebix::testing {

// Runs the test inside a fresh temporary directory, the door's current directory.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Returns the file's whole path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    // Copies the shipped screen files in.
    void add_screen_files() const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A door run in local mode on scripted keys and a fake clock. Every byte the door sends
// is captured as if a caller were on the line.
struct DoorHarness {
    DoorHarness() {
        local_defaults(runtime.info, clock);
        runtime.out.attach_line(&line);
        runtime.in.attach_line(&line);
    }

    FakeClock clock;
    ScriptedConsole device;
    DoorRuntime runtime{device, clock};
    AppContext context{runtime, VoteStore(".", runtime, system_file_calls(), clock)};
    CapturingLine line;
};

}  // namespace plebix::testing
