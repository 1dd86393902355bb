// SPDX-License-Identifier: LGPL-2.1-or-later
// Civil dates and times to and from TDateTime.
#include "TagDateTime.h"

#include <cmath>

namespace quavex::toolkit {

namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;
// 1899-12-30, the day 0 of TDateTime, counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25'569;

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// month must be 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March: 1 March gives 0, 29 February gives 337 + 28 = 365.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 1899-12-30, era 4 and doe 109511 give 584388 + 109511 -
    // 719468 = -25569, which is kEpochOffset.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same years that start in March.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift: January and February belong to the next civil year.
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

const int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kEpochOffset;
const int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kEpochOffset;

}  // namespace

// The month is tested before DaysInMonth uses it as an index.
bool IsValidDateTime(const TCivilDateTime& c) {
    return c.Year >= 1 && c.Year <= 9999 && c.Month >= 1 && c.Month <= 12 && c.Day >= 1 &&
           c.Day <= DaysInMonth(c.Year, c.Month) && c.Hour >= 0 && c.Hour < 24 && c.Minute >= 0 &&
           c.Minute < 60 && c.Second >= 0 && c.Second < 60 && c.Millisecond >= 0 && c.Millisecond < 1000;
}

TDateTime EncodeDateTime(const TCivilDateTime& c) {
    if (!IsValidDateTime(c)) throw EConvertError("not a valid date and time");
    const auto date = static_cast<double>(
        DaysFromCivil(c.Year, static_cast<unsigned>(c.Month), static_cast<unsigned>(c.Day)) - kEpochOffset);
    const double time =
        static_cast<double>(((c.Hour * 60 + c.Minute) * 60 + c.Second) * 1000 + c.Millisecond) / kMillisecondsPerDay;
    // The fraction is the time of day even before day 0, so it is subtracted there: 1899-12-29
    // 06:00 is -1 - 0.25 = -1.25.
    return date >= 0 ? date + time : date - time;
}

TCivilDateTime DecodeDateTime(TDateTime value) {
    // Rejects NaN, infinities and huge values before the cast to int64_t. The extra day at the
    // lower end is needed because times on the first day lie below kFirstDay.
    if (!std::isfinite(value) || value < static_cast<double>(kFirstDay) - 1 ||
        value > static_cast<double>(kLastDay) + 1)
        throw EConvertError("not a valid date and time value");
    // Truncation toward zero matches the encoding: -1.25 gives day -1 and 06:00. Both 0.25 and
    // -0.25 give day 0 at 06:00.
    auto day = static_cast<int64_t>(std::trunc(value));
    auto ms = std::llround(std::fabs(value - static_cast<double>(day)) * kMillisecondsPerDay);
    if (ms >= kMillisecondsPerDay) {  // rounded up to midnight: the next civil day
        ms -= kMillisecondsPerDay;
        ++day;
    }
    // Tested again because the first check allows a day of margin and rounding may have moved the
    // day on.
    if (day < kFirstDay || day > kLastDay) throw EConvertError("not a valid date and time value");
    TCivilDateTime c;
    CivilFromDays(day + kEpochOffset, c.Year, c.Month, c.Day);
    c.Millisecond = static_cast<int>(ms % 1000);
    c.Second = static_cast<int>(ms / 1000 % 60);
    c.Minute = static_cast<int>(ms / 60'000 % 60);
    c.Hour = static_cast<int>(ms / 3'600'000);
    return c;
}

}  // namespace quavex::toolkit
