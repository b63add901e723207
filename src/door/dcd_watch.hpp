#pragma once

namespace plebix {

// Tells carrier loss from a serial port's DCD readings. Only a drop counts: DCD seen up,
// then down. A port whose DCD was never up (a null-modem cable that does not wire it, a
// modem set to keep it low) carries a caller all the same.
class DcdWatch {
public:
    // Takes the latest reading; true when it shows a drop.
    bool dropped(bool dcd_up) {
        seen_up_ = seen_up_ || dcd_up;
        return seen_up_ && !dcd_up;
    }

private:
    bool seen_up_ = false;
};

}  // namespace plebix
