// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DecimalText.h"

#include <limits>
#include <string>

#include "TagStrings.h"

namespace quavex::toolkit {

namespace {

// Turns a whole text into a signed 64-bit number through one template that serves narrow and
// UTF-16 text. The outcome keeps bad text apart from excess size: ParseDecimal folds both into
// false, while StrToInt words its exception by it.
enum class TDecimalOutcome { Number, NotANumber, OutOfRange };

template <typename Char>
TDecimalOutcome Parse(std::basic_string_view<Char> text, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == Char('-') || text[i] == Char('+'))) negative = text[i++] == Char('-');
    // Empty text or a lone sign has no digits.
    if (i == text.size()) return TDecimalOutcome::NotANumber;
    // Accumulate negatively so that the smallest value fits as well.
    int64_t result = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < text.size(); ++i) {
        const Char c = text[i];
        if (c < Char('0') || c > Char('9')) return TDecimalOutcome::NotANumber;
        const int digit = static_cast<int>(c - Char('0'));
        // Tests before multiplying, since signed overflow is undefined. After 922337203685477580,
        // digit 8 passes and reaches the minimum exactly; digit 9 makes the limit
        // -922337203685477579 and is refused.
        if (result < (lowest + digit) / 10) return TDecimalOutcome::OutOfRange;
        result = result * 10 - digit;
    }
    if (!negative) {
        // Unsigned 9223372036854775808 ends here: the minimum has no positive counterpart, though
        // with a minus it is valid.
        if (result == lowest) return TDecimalOutcome::OutOfRange;
        result = -result;
    }
    value = result;
    return TDecimalOutcome::Number;
}

}  // namespace

bool ParseDecimal(std::string_view text, int64_t& value) { return Parse(text, value) == TDecimalOutcome::Number; }

bool ParseDecimal(std::u16string_view text, int64_t& value) { return Parse(text, value) == TDecimalOutcome::Number; }

int64_t StrToInt(std::u16string_view text) {
    int64_t value = 0;
    switch (Parse(text, value)) {
        case TDecimalOutcome::Number: return value;
        case TDecimalOutcome::NotANumber:
            throw EConvertError("'" + UnicodeToUtf8(text) + "' is not a valid integer value");
        case TDecimalOutcome::OutOfRange: break;
    }
    throw EConvertError("'" + UnicodeToUtf8(text) + "' is out of the integer range");
}

}  // namespace quavex::toolkit
