/*
 * Runs the whole door inside one set of handlers and turns each way out into an exit code.
 */
#include "app/guarded_run.hpp"

#include <exception>
#include <new>
#include <string>

#include "util/end_of_run.hpp"

namespace plebix {
namespace {

void report_failure(std::ostream& errors, const std::string& what) {
    errors << "plebix: stopped by an error: " << what << '\n' << std::flush;
}

}  // namespace

int guarded_run(const std::function<int()>& run, std::ostream& errors) {
    try {
        return run();
    } catch (const EndOfRun& end) {
        return end.exit_code;
    } catch (const std::bad_alloc&) {
        // bad_alloc is a std::exception too, so its handler must stand before the general one for
        // this fixed text to be used.
        report_failure(errors, "out of memory");
    } catch (const std::exception& error) {
        report_failure(errors, error.what());
    } catch (...) {
        report_failure(errors, "unknown exception");
    }
    // Reached only after one of the failure handlers above has written its line.
    return 1;
}

}  // namespace plebix
