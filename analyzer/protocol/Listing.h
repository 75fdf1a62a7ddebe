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

// Where an analysis writes its result lines. The result document implements it; the decoders only
// append, so building the listing costs one append a line however long it grows.
class ListingSink {
public:
    virtual ~ListingSink() = default;
    virtual bool hasText() const = 0;
    virtual void addLine(QString text, std::uint32_t colour) = 0;
};

// A sink that keeps the lines in order, for tests, the command line and handing over at once.
class ListingBuffer final : public ListingSink {
public:
    bool hasText() const override { return !lines.empty(); }
    void addLine(QString text, std::uint32_t colour) override { lines.push_back({std::move(text), colour}); }

    std::vector<ListingLine> lines;
};

} // namespace seiran
