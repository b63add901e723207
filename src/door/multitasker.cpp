/*
 * Picks one multitasker from the probe answers; the first match wins, so the order of the tests
 * matters.
 */
#include "door/multitasker.hpp"

namespace plebix {

MultitaskerKind detect_multitasker(const MultitaskerProbes& probes) {
    if (probes.desqview_al && *probes.desqview_al != 0xFF) return MultitaskerKind::desqview;
    if (probes.windows_al) {
        const std::uint8_t al = *probes.windows_al;
        // These four values fall through to the version test.
        if (al != 0x00 && al != 0x01 && al != 0x02 && al != 0x80) return MultitaskerKind::windows_enhanced;
    }
    if (probes.dos_version && probes.dos_version->major >= 20) {
        // Version 20.0 gives os2_20, 20.10 os2_21_or_higher.
        return probes.dos_version->minor < 10 ? MultitaskerKind::os2_20 : MultitaskerKind::os2_21_or_higher;
    }
    return MultitaskerKind::none;
}

}  // namespace plebix
