// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>

namespace orv::analysis {

// FFTW's planner (making and destroying plans, its wisdom) is not
// thread-safe, across every plan of the process; executing a plan is. Every
// plan in this library is made and destroyed under this one lock, so
// analysers in different threads may run side by side. Code elsewhere in
// the process that plans with FFTW must not plan at the same time.
std::mutex& plannerLock();

}  // namespace orv::analysis
