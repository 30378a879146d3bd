#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <pybind11/pybind11.h>

namespace orbilon {

// Lets a long C++ loop stop on Ctrl+C. Python only runs its SIGINT handler
// (which raises KeyboardInterrupt) when C code calls PyErr_CheckSignals, so a
// loop that never returns to the interpreter must do it now and then.
//
// Make one Interrupts on the thread that was called from Python, before the
// loop (with or without the interpreter lock held; it may be released later),
// and call poll() on that thread between whole steps of the work, so that
// whatever the loop changes is left at a whole step when it stops:
//
//     Interrupts interrupts;
//     py::gil_scoped_release released;          // optional
//     for (std::uint64_t i = 0; i < count; ++i) {
//         world.step();
//         interrupts.poll();                    // throws py::error_already_set
//     }
//
// poll() costs a counter decrement most of the time: it reads the clock only
// every `stride` calls, the stride adapting so that the clock is read about
// every millisecond, and calls PyErr_CheckSignals (taking the interpreter lock
// for that moment if it is released) once `interval` has passed since the
// last time. A signal's handler that raises (KeyboardInterrupt for SIGINT)
// makes poll() throw py::error_already_set with that exception; from inside
// a py::gil_scoped_release that is safe to let propagate to pybind11.
//
// Loops on several threads: only the thread that made the Interrupts may
// poll (Python handles signals on its main thread only). It calls
// requested() instead of poll(), which answers true once a handler raised
// and keeps the exception; it then tells the other threads to stop at their
// next whole step (SceneBatch::step keeps them at the same step with a
// Lockstep), joins them, and calls raiseIfRequested() with the lock
// released or held. A thread other than Python's main thread never sees a
// signal: there poll() and requested() take the lock once, to find that
// out, and then never again.
class Interrupts {
public:
    static constexpr std::chrono::milliseconds interval{50};

    Interrupts();
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // Between whole steps; throws py::error_already_set when a handler raised.
    void poll() {
        if (--countdown == 0) slowPoll(true);
    }
    // The same without throwing: true once a handler raised.
    bool requested() {
        if (!pending && --countdown == 0) slowPoll(false);
        return pending;
    }
    // Throws the exception requested() kept, if any.
    void raiseIfRequested();

private:
    using Clock = std::chrono::steady_clock;

    void slowPoll(bool raise);
    void checkSignals();

    std::uint32_t countdown = 1;
    std::uint32_t stride = 1;
    Clock::time_point lastClock;
    Clock::time_point lastCheck;
    bool pending = false;
    bool threadKnown = false;
    bool mainThread = true;
    // The raised exception, kept for raiseIfRequested().
    std::unique_ptr<pybind11::error_already_set> error;
};

}  // namespace orbilon
