#pragma once

#include "support/fakes.hpp"
#include "term/console.hpp"
#include "term/input.hpp"
#include "term/output.hpp"

namespace plebix::testing {

// The terminal layer over fakes: scripted local keys, hooks that count, the console
// model, and every byte for the caller captured on a line.
struct TerminalParts {
    TerminalParts() {
        out.attach_line(&line);
        in.attach_line(&line);
    }

    ScriptedKeyboard keys;
    FakeHooks hooks{keys};
    Console console;
    Output out{console, hooks};
    Input in{out, keys, hooks};
    CapturingLine line;
};

}  // namespace plebix::testing
