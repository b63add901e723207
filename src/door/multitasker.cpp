/*
 * Chooses a multitasker from probe answers gathered beforehand and gives its name; an empty answer
 * is passed over and the first match wins.
 */
#include "door/multitasker.hpp"

#include <array>

namespace plebix {

MultitaskerKind detect_multitasker(const MultitaskerProbes& probes) {
    if (probes.desqview_al && *probes.desqview_al != 0xFF) return MultitaskerKind::desqview;
    if (probes.windows_al) {
        const std::uint8_t al = *probes.windows_al;
        // These four values count as no, and the DOS version is tried next.
        if (al != 0x00 && al != 0x01 && al != 0x02 && al != 0x80) return MultitaskerKind::windows_enhanced;
    }
    if (probes.dos_version && probes.dos_version->major >= 20) {
        return probes.dos_version->minor < 10 ? MultitaskerKind::os2_20 : MultitaskerKind::os2_21_or_higher;
    }
    return MultitaskerKind::none;
}

std::string_view multitasker_name(MultitaskerKind kind) {
    static constexpr std::array<std::string_view, 5> kNames = {
        "None", "DesqView", "Windows 3.x (enhanced)", "OS/2 2.0", "OS/2 2.1 or higher",
    };
    const auto index = static_cast<std::size_t>(kind);
    // A negative kind becomes a huge index, so this one comparison catches values on both sides of
    // the table and gives "None".
    return index < kNames.size() ? kNames[index] : kNames[0];
}

}  // namespace plebix
