// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/fftw_lock.h"

namespace orv::analysis {

std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace orv::analysis
