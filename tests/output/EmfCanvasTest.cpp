// The enhanced-metafile writer: the file's frame of records as a reader walks it.

#include "output/EmfCanvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace seiran {
namespace {

std::uint32_t u32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
std::int32_t i32(const QByteArray& b, qsizetype at) { return std::int32_t(u32(b, at)); }

struct Walk {
    std::vector<std::pair<std::uint32_t, qsizetype>> records; // type, offset
    bool whole = true;
};

Walk walk(const QByteArray& file)
{
    Walk w;
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        const std::uint32_t size = u32(file, at + 4);
        if (size < 8 || size % 4 != 0 || at + size > file.size()) {
            w.whole = false;
            return w;
        }
        w.records.emplace_back(u32(file, at), at);
        at += size;
    }
    w.whole = at == file.size();
    return w;
}

TEST(EmfCanvas, RecordsFrameAndText)
{
    EmfCanvas canvas(24500, 6530);
    canvas.setPen(Pen{kBlack, 30, false});
    canvas.drawLine(100, 200, 300, 200);
    const LineSegment lines[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    canvas.drawLines(lines);
    const CanvasPoint points[] = {{0, 0}, {10, 10}, {20, 0}};
    canvas.drawPolyline(points);
    canvas.setPen(Pen{Rgb{0, 0, 255}, 30, false});
    canvas.drawLine(0, 0, 0, 100);
    canvas.fillRect(10, 10, 100, 50, Rgb{255, 255, 255});
    canvas.setFont(CanvasFont{FontFace::Fixed, 400});
    canvas.drawText(500, 500, QStringLiteral("測定間隔：10nS"), kBlack);
    EXPECT_EQ(canvas.textWidth(QStringLiteral("測定")), 800);
    EXPECT_EQ(canvas.textWidth(QStringLiteral("10nS")), 800);
    const QByteArray file = canvas.finish();

    const Walk w = walk(file);
    ASSERT_TRUE(w.whole);
    ASSERT_GE(w.records.size(), 3U);
    EXPECT_EQ(w.records.front().first, 1U); // header
    EXPECT_EQ(w.records.back().first, 14U); // end of file
    // Header: bounds, frame in 0.01 mm, signature, total size and record count.
    EXPECT_EQ(i32(file, 24), 0);
    EXPECT_EQ(i32(file, 32), 24500);
    EXPECT_EQ(i32(file, 36), 6530);
    EXPECT_EQ(u32(file, 40), 0x464D4520U);
    EXPECT_EQ(u32(file, 48), std::uint32_t(file.size()));
    EXPECT_EQ(u32(file, 52), std::uint32_t(w.records.size()));
    // One unit is 0.01 mm: the reference device's units over its millimetres.
    EXPECT_EQ(i32(file, 72) / i32(file, 80), 100);

    std::map<std::uint32_t, int> counts;
    for (const auto& [type, at] : w.records)
        ++counts[type];
    EXPECT_EQ(counts[95], 2);  // two pens made
    EXPECT_EQ(counts[7], 1);   // the batch as one poly-polyline
    EXPECT_EQ(counts[4], 1);   // polyline
    EXPECT_EQ(counts[43], 1);  // rectangle
    EXPECT_EQ(counts[82], 1);  // font
    ASSERT_EQ(counts[84], 1);  // text
    for (const auto& [type, at] : w.records) {
        if (type == 95) {
            EXPECT_EQ(i32(file, at + 32), 30); // pen width in units
        }
        if (type == 84) {
            const std::uint32_t chars = u32(file, at + 44);
            const std::uint32_t offString = u32(file, at + 48);
            ASSERT_EQ(chars, 9U);
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + at + offString), chars);
            EXPECT_EQ(text, QStringLiteral("測定間隔：10nS"));
            EXPECT_EQ(i32(file, at + 36), 500); // reference point
            EXPECT_EQ(i32(file, at + 40), 500);
        }
    }
}

} // namespace
} // namespace seiran
