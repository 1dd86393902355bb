// SPDX-License-Identifier: LGPL-2.1-or-later
// Points in time as the tag library keeps them: TDateTime, a double counting days since
// 1899-12-30 00:00 whose fraction is the time of day (0 means no time), with conversions to and
// from civil dates and times of the proleptic Gregorian calendar, years 1 to 9999.
//
// For values before 1899-12-30 the integer part is the day and the absolute value of the fraction
// the time of day: -1.25 is 1899-12-29 06:00.
#pragma once

#include <cstdint>

#include "ConvertError.h"

namespace quavex::toolkit {

using TDateTime = double;

struct TCivilDateTime {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    bool operator==(const TCivilDateTime&) const = default;
};

// True when the fields name a real date (years 1 to 9999) and time (00:00:00.000 to 23:59:59.999).
bool IsValidDateTime(const TCivilDateTime& civil);

// The TDateTime of a civil date and time; throws EConvertError when it is impossible.
TDateTime EncodeDateTime(const TCivilDateTime& civil);

// The civil date and time of value, rounded to the millisecond; throws EConvertError when value
// is not finite or lies outside the years 1 to 9999.
TCivilDateTime DecodeDateTime(TDateTime value);

}  // namespace quavex::toolkit
