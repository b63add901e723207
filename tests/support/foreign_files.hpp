#pragma once

#include <string>

namespace plebix::testing {

// The text of a file that is no data file but that a symlink might put in one's place:
// 4000 bytes of password-file lines, more than one topic record and not a whole number
// of them.
inline std::string passwd_like() {
    std::string text;
    while (text.size() < 4000) text += "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/bin/sh\n";
    return text;
}

}  // namespace plebix::testing
