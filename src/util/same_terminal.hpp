#pragma once

namespace plebix {

// Whether both descriptors are terminals, and the same terminal device.
bool same_terminal(int a, int b);

}  // namespace plebix
