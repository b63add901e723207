/*
 * Turns every way a run can end into an exit code, with the reason left in the log; the handlers
 * run after the run's own objects are destroyed.
 */
#include "app/guarded_run.hpp"

#include <exception>
#include <new>
#include <string>

#include "util/end_of_run.hpp"

namespace plebix {
namespace {

void report_failure(std::ostream& errors, DoorLog& log, const std::string& what) {
    errors << "plebix: stopped by an error: " << what << '\n' << std::flush;
    log.set_end_reason("error: " + what);
}

}  // namespace

int guarded_run(const std::function<int()>& run, std::ostream& errors, DoorLog log) {
    try {
        return run();
    } catch (const EndOfRun& end) {
        // An empty reason leaves the one already logged in place.
        if (!end.reason.empty()) log.set_end_reason(end.reason);
        return end.exit_code;
    } catch (const std::bad_alloc&) {
        // Must precede std::exception, its base, which would otherwise catch it.
        report_failure(errors, log, "out of memory");
    } catch (const std::exception& error) {
        report_failure(errors, log, error.what());
    } catch (...) {
        report_failure(errors, log, "unknown exception");
    }
    return 1;
}

}  // namespace plebix
