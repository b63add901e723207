#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plebix {

// The multitaskers a door may find itself under. None of their probes has an answer on
// Linux, where the idle waits give the time back to the kernel instead.
enum class MultitaskerKind : std::int16_t {
    none = 0,
    desqview = 1,
    windows_enhanced = 2,
    os2_20 = 3,
    os2_21_or_higher = 4,
};

// What the presence probes answered. Each is empty when the probe had no answer, which is
// always so on Linux.
struct MultitaskerProbes {
    std::optional<std::uint8_t> desqview_al;  // AL after the set-date probe
    std::optional<std::uint8_t> windows_al;   // AL after the multiplex probe
    struct DosVersion {
        std::uint8_t major;
        std::uint8_t minor;
    };
    std::optional<DosVersion> dos_version;
};

// The first probe in the order DESQview, Windows, OS/2 2.0, OS/2 2.1 that answers yes.
// door_init asks it; no probe answers on Linux, so there it is always none.
MultitaskerKind detect_multitasker(const MultitaskerProbes& probes);

// The name of the kind in door_init's start-up message ("DesqView", ...; "None").
std::string_view multitasker_name(MultitaskerKind kind);

}  // namespace plebix
