/*
 * Turns upper-case hexadecimal text into 32- or 64-bit values through one template, reporting
 * empty or invalid text through an error flag.
 */
#include "find/HexParse.h"

namespace seiran {

namespace {

template <typename Word>
Word parseHex(const QString& text, bool& error)
{
    constexpr int kDigits = int(sizeof(Word) * 2);
    Word value = 0;
    error = text.isEmpty();
    // Reading from the end gives the digit k places from the end the weight 16^k: "1F" gives 15 +
    // 1·16 = 31.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        Word digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = Word(c - u'0');
        else if (c >= u'A' && c <= u'F')
            digit = Word(c - u'A' + 10);
        else {
            error = true;
            // Stopping here keeps the digits already read from the right, so "x12" gives 0x12 with
            // the error set.
            break;
        }
        const qsizetype k = text.size() - 1 - i; // position from the end
        // Digits beyond the word's width are dropped, which also keeps the shift below the word's
        // bit count.
        if (k < kDigits)
            value |= digit << (4 * k);
    }
    return value;
}

} // namespace

Hex32 ParseHex32(const QString& text)
{
    Hex32 result;
    result.value = parseHex<std::uint32_t>(text, result.error);
    return result;
}

Hex64 ParseHex64(const QString& text)
{
    Hex64 result;
    result.value = parseHex<std::uint64_t>(text, result.error);
    return result;
}

} // namespace seiran
