/*
 * Hands the arguments after the program name to run_admin, together with the current directory and
 * the standard streams, and returns its result as the exit code. An exception that escapes it
 * becomes one line on standard error and the exit code kAdminProblem.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "admin/admin_command.hpp"
#include "admin/run_admin.hpp"
#include "admin/waiting_hooks.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    plebix::WaitingHooks hooks(std::cerr);
    try {
        return plebix::run_admin(args, {".", hooks, std::cout, std::cerr});
    } catch (const std::exception& error) {
        std::cerr << "plebix-admin: " << error.what() << "\n";
        return plebix::kAdminProblem;
    }
}
