#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace seiran {

// Colours of listing lines, 0xRRGGBB.
inline constexpr std::uint32_t kLineBlack = 0x000000;
inline constexpr std::uint32_t kLineRed = 0xFF0000;

struct ListingLine {
    QString text;
    std::uint32_t colour = kLineBlack;
};

// A decoded unit behind a listing line: where it lies in the capture (sample indices from 0, both
// ends included), the row it belongs to ("TX", "RX", "I2C"), its class ("part1", "transfer",
// "parity-error"...), and its text and colour as the line shows them, without the time stamp.
struct DecodedUnit {
    QString row;
    QString className;
    std::int64_t first = 0;
    std::int64_t last = 0;
    QString text;
    std::uint32_t colour = kLineBlack;
};

// Where an analysis writes its result lines. The result document implements it; the decoders only
// append, so building the listing costs one append a line however long it grows.
class ListingSink {
public:
    virtual ~ListingSink() = default;
    virtual bool hasText() const = 0;
    virtual void addLine(QString text, std::uint32_t colour) = 0;
    // The unit behind a line added; sinks that draw decoded units on the waveform keep it.
    virtual void addUnit(DecodedUnit) {}
};

// A sink that keeps the lines in order, for tests, the command line and handing over at once.
class ListingBuffer final : public ListingSink {
public:
    bool hasText() const override { return !lines.empty(); }
    void addLine(QString text, std::uint32_t colour) override { lines.push_back({std::move(text), colour}); }
    void addUnit(DecodedUnit unit) override { units.push_back(std::move(unit)); }

    std::vector<ListingLine> lines;
    std::vector<DecodedUnit> units;
};

} // namespace seiran
