// SPDX-License-Identifier: LGPL-2.1-or-later
// The error boundary of a public function: the one place where an exception thrown by the code
// below is turned into the function's failure result. Code inside a library throws or returns
// plainly; each function a caller can reach runs its body through Guard once, so that no
// exception ever reaches the caller and the function can be declared noexcept.
#pragma once

#include <utility>

namespace quavex::toolkit {

// Runs body and returns its result; when an exception leaves body, returns failure instead.
template <class Result, class Body>
Result Guard(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// Runs body and returns its result; when an exception leaves body, runs onFailure (which must
// not throw, e.g. to record an error code) and returns failure.
template <class Result, class Body, class OnFailure>
Result Guard(Result failure, Body&& body, OnFailure&& onFailure) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        std::forward<OnFailure>(onFailure)();
        return failure;
    }
}

// Runs body, which returns nothing; false when an exception left it (what body did before
// stays done).
template <class Body>
bool Guard(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace quavex::toolkit
