#pragma once

#include <QString>

#include <cstdint>

namespace seiran {

// A hexadecimal text read from its last character to its first: "0"-"9" and "A"-"F" (upper case
// only). Any other character stops the reading with `error` set, and `value` keeps the digits read
// up to there; an empty text is an error with value 0. Digits beyond the 8th (16th) from the end
// count with weight 0, so a long text gives its low digits.
struct Hex32 {
    std::uint32_t value = 0;
    bool error = false;
};
struct Hex64 {
    std::uint64_t value = 0;
    bool error = false;
};

Hex32 ParseHex32(const QString& text);
Hex64 ParseHex64(const QString& text);

} // namespace seiran
