// SPDX-License-Identifier: LGPL-2.1-or-later
// The texts of the result codes and the system's reason of the last failed file operation.
#include <iterator>

#include "Results.h"

#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell {

namespace {

// Per thread, as errno itself: operations on other threads do not overwrite it.
thread_local int lastSystemError = 0;

struct TResultText {
    int32_t Result;
    const char* Text;
};

// The ID3v1 codes share these values and meanings.
constexpr TResultText kTexts[] = {
    {TAGWELL_SUCCESS, "success"},
    {TAGWELL_ERROR_EMPTY_TAG, "the tag has no frames"},
    {TAGWELL_ERROR_EMPTY_FRAMES, "the tag's frames are empty"},
    {TAGWELL_ERROR_OPENING_FILE, "cannot open"},
    {TAGWELL_ERROR_READING_FILE, "cannot read"},
    {TAGWELL_ERROR_WRITING_FILE, "cannot write"},
    {TAGWELL_ERROR_DOESNT_FIT, "the tag does not fit"},
    {TAGWELL_ERROR_NOT_SUPPORTED_VERSION, "unsupported ID3v2 version"},
    {TAGWELL_ERROR, "no tag, or an unexpected failure"},
};
static_assert(std::size(kTexts) == TAGWELL_RESULTS.size(), "every result code has a text");
static_assert(TAGMOOR_ERROR == TAGWELL_ERROR && TAGMOOR_ERROR_OPENING_FILE == TAGWELL_ERROR_OPENING_FILE &&
              TAGMOOR_ERROR_READING_FILE == TAGWELL_ERROR_READING_FILE &&
              TAGMOOR_ERROR_WRITING_FILE == TAGWELL_ERROR_WRITING_FILE);

}  // namespace

const char* ResultText(int32_t Result) noexcept {
    for (const TResultText& entry : kTexts)
        if (entry.Result == Result) return entry.Text;
    return "unknown result";
}

int LastSystemError() noexcept { return lastSystemError; }

void ClearSystemError() noexcept { lastSystemError = 0; }

int32_t Failed(int32_t Result, int error) noexcept {
    if (error > 0) lastSystemError = error;
    return Result;
}

}  // namespace tagwell
