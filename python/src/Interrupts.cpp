#include "Interrupts.h"

#include <algorithm>

namespace orbilon {

namespace py = pybind11;

namespace {
// How often the clock is read: rarely enough to cost nothing beside a step,
// often enough that the stride follows a change in the steps' cost.
constexpr auto clockPeriod = std::chrono::microseconds(1000);
constexpr std::uint32_t maxStride = 1u << 16;
}  // namespace

Interrupts::Interrupts() : lastClock(Clock::now()), lastCheck(lastClock) {}

Interrupts::~Interrupts() = default;

void Interrupts::slowPoll(bool raise) {
    const Clock::time_point now = Clock::now();
    // The stride that would have taken clockPeriod, growing at most twofold.
    const auto elapsed = std::max<Clock::duration::rep>((now - lastClock).count(), 1);
    const auto wanted = static_cast<std::uint64_t>(
        std::chrono::duration_cast<Clock::duration>(clockPeriod).count() * stride / elapsed);
    stride = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(wanted, 1, std::min<std::uint64_t>(2ull * stride, maxStride)));
    countdown = stride;
    lastClock = now;
    if (now - lastCheck >= interval) {
        lastCheck = now;
        checkSignals();
    }
    if (raise) raiseIfRequested();
}

void Interrupts::checkSignals() {
    if (!mainThread) return;
    py::gil_scoped_acquire gil;
    // Only Python's main thread runs signal handlers: elsewhere the lock is
    // not worth taking again.
    if (!threadKnown) {
        auto threading = py::module_::import("threading");
        const py::object mainIdent = threading.attr("main_thread")().attr("ident");
        mainThread = mainIdent.equal(threading.attr("get_ident")());
        threadKnown = true;
        if (!mainThread) return;
    }
    if (PyErr_CheckSignals() != 0) {
        error = std::make_unique<py::error_already_set>();
        pending = true;
    }
}

void Interrupts::raiseIfRequested() {
    if (error) throw py::error_already_set(*error);
}

}  // namespace orbilon
