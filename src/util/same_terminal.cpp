/*
 * Compares the device numbers behind two terminal descriptors, so separately opened descriptors of
 * one terminal match as well.
 */
#include "util/same_terminal.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace plebix {

bool same_terminal(int a, int b) {
    if (!isatty(a) || !isatty(b)) return false;
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

}  // namespace plebix
