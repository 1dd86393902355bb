// SPDX-License-Identifier: LGPL-2.1-or-later
// A benchmark's goals: each figure that has a goal gets its verdict ("met" or "MISSED") on its
// own line, and a benchmark that missed one exits with status 1, so that `./run bench` lists it.
#pragma once

namespace bench {

inline bool& AnyGoalMissed() {
    static bool missed = false;
    return missed;
}

// "met" or "MISSED"; a miss is remembered for the exit status.
inline const char* Verdict(bool met) {
    if (!met) AnyGoalMissed() = true;
    return met ? "met" : "MISSED";
}

// What main returns when the work itself succeeded: 1 when a goal was missed.
inline int GoalsExitStatus() { return AnyGoalMissed() ? 1 : 0; }

}  // namespace bench
