#pragma once

namespace plebix {

// A private open file description of the pipe or terminal fd refers to, write-only and
// non-blocking, with fd's other status flags (packet mode, append) carried over: a way to
// write without blocking to a descriptor whose description is shared with another
// program and must keep its flags. Opened through /proc/self/fd, or for a terminal by its
// name where /proc is not there (a chroot). -1 when neither opens, and when fd is not
// open for writing. The caller owns it.
int reopen_nonblocking(int fd);

}  // namespace plebix
