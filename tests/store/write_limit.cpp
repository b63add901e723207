/*
 * Forks a child, caps its file size, runs the work there and turns its exit status into a bool, so
 * the cap never touches the calling test process.
 */
#include "store/write_limit.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace plebix::testing {

bool with_write_limit(long limit, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing
        const rlimit bound{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        // _exit skips the exit handlers and unflushed stdio buffers copied from the parent, which
        // would otherwise take effect twice.
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(2);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plebix::testing
