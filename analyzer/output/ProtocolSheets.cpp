/*
 * Builds the printout of the protocol page and draws it sheet by sheet in printer dots.
 * ProtocolPrintoutFor copies the caption, the result lines and the settings grid; sheetCount
 * splits the longer of text and grid into sheets of kLinesPerSheet lines, and DrawProtocolSheet
 * draws one sheet with its text lines at the left and the same-numbered grid rows ruled at the
 * right.
 */
#include "output/ProtocolSheets.h"

#include "RoundToInt.h"
#include "core/AnalyzerState.h"
#include "view/Pages.h"

#include <algorithm>

namespace seiran {

int ProtocolPrintout::sheetCount() const
{
    // The grid counts as at least one row: 30 result lines give N = 31 and, with 5 grid rows, (31
    // − 1) / 24 + 1 = 2 sheets.
    const int g = std::max(int(grid.size()), 1);
    return (std::max(g, textLines()) - 1) / kLinesPerSheet + 1;
}

ProtocolPrintout ProtocolPrintoutFor(const AnalyzerState& state, int page)
{
    ProtocolPrintout out;
    out.caption = PageCaption(page);
    out.lines = state.protocolResult.plainLines();
    const ProtocolGrid& grid = state.protocol.grid;
    // last starts at 0, so row 0 is copied even when every first column is empty.
    int last = 0;
    for (int row = 0; row < kProtocolGridRows; ++row)
        if (!grid.at(0, row).isEmpty())
            last = row;
    for (int row = 0; row <= last; ++row)
        out.grid.push_back({grid.at(0, row), grid.at(1, row), grid.at(2, row)});
    return out;
}

QStringList PrintRefusal(int page, int dotsPerMm)
{
    if (dotsPerMm < 6)
        return {QStringLiteral("300DPI以上の高解像度プリンタをお使い下さい。"),
                QStringLiteral("低解像度プリンタでは正しく印刷できません。")};
    if (page >= 0 && page < kProtocolPage)
        return {QStringLiteral("ロジアナや信号発生では、波形コピーを利用してください。")};
    return {};
}

// Points to millimetres (25.4 / 72) to dots: 14 pt at 6 dots per mm is 4.94 mm, 29.6, rounded to
// 30.
int PointsToDots(double points, int dotsPerMm) { return RoundToInt(points * 25.4 / 72.0 * dotsPerMm); }

void DrawProtocolSheet(const ProtocolPrintout& printout, int sheet, int d, Canvas& canvas)
{
    const int sheets = printout.sheetCount();
    canvas.setPen(Pen{kBlack, std::max(d / 5, 1), false});
    QString heading = printout.caption;
    if (sheets >= 2)
        heading += QStringLiteral("  (%1/%2ページ)").arg(sheet).arg(sheets);
    canvas.setFont(CanvasFont{FontFace::Fixed, PointsToDots(14, d)});
    canvas.drawText(20 * d, 20 * d, heading, kBlack);

    canvas.setFont(CanvasFont{FontFace::Fixed, PointsToDots(11, d)});
    const int first = (sheet - 1) * kLinesPerSheet;
    for (int g = 0; g < kLinesPerSheet; ++g) {
        const int line = first + g;
        if (line < printout.lines.size())
            canvas.drawText(20 * d, (41 + 6 * g) * d, printout.lines[line], kBlack);
    }
    // The grid rows that fall on this sheet get rows + 1 rules, 6 mm apart from 40 mm down,
    // spanning 150 to 280 mm, each row's texts 1 mm below its rule.
    const int rows = std::clamp(int(printout.grid.size()) - first, 0, kLinesPerSheet);
    if (rows == 0)
        return;
    for (int h = 0; h <= rows; ++h)
        canvas.drawLine(150 * d, (40 + 6 * h) * d, 280 * d, (40 + 6 * h) * d);
    static constexpr int kColumns[3] = {152, 192, 237};
    for (int h = 0; h < rows; ++h)
        for (int c = 0; c < 3; ++c)
            canvas.drawText(kColumns[c] * d, (41 + 6 * h) * d, printout.grid[std::size_t(first + h)][std::size_t(c)], kBlack);
}

QString PrintDoneMessage(const QString& caption) { return caption + QStringLiteral(" 印刷が終了しました。"); }

} // namespace seiran
