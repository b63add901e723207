// plebix-peak-memory REPORT COMMAND [ARGUMENT...]: runs the command and writes to REPORT
// its exit code, its peak resident memory in kB (the VmHWM it reached, as the kernel
// hands it to the parent that waits for it) and the CPU time it took in ms. The program is this small because a child
// starts out with its parent's resident size: a large parent (a test binary, Python)
// would put a floor of its own under every figure.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: plebix-peak-memory REPORT COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) return 2;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr) return 2;
    const double cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::fprintf(report, "%d %ld %.3f\n", code, usage.ru_maxrss, cpu_ms);
    return std::fclose(report) == 0 ? 0 : 2;
}
