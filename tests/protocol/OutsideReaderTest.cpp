// A protocol data file we write opens in another program: unrtf (installed by
// scripts/install-deps.sh) converts it to HTML with the listing's text and colours.

#include "ListingPrinters.h"
#include "protocol/ProtocolDataFile.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace seiran {
namespace {

// unrtf's HTML as text: numeric character references decoded, "<br>" as a line end, every
// "<font color=...>" kept as "{#rrggbb}" and every other tag dropped.
QString simplified(const QString& html)
{
    QString text = html.section(QStringLiteral("<body>"), 1);
    text.replace(QRegularExpression(QStringLiteral("<br>\\s*")), QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("<font color=\"(#[0-9a-f]{6})\">")), QStringLiteral("{\\1}"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QString out;
    const QRegularExpression entity(QStringLiteral("&#([0-9]+);"));
    qsizetype at = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUInt()));
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

TEST(OutsideReader, UnrtfShowsTheListingWithItsColours)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is missing: run scripts/install-deps.sh";

    ResultDocument listing;
    listing.appendLine(QStringLiteral("TX 0.000uS 送信: ABC"), kListingRed);
    listing.appendLine(QStringLiteral("RX 12.5uS 受信: 41 42"), kListingBlue);
    listing.appendLine(QStringLiteral("ﾌﾚｰﾐﾝｸﾞｴﾗｰ"), kListingBrown);
    listing.appendLine(QStringLiteral("if文の結果 {A}"), kListingGreen);
    listing.appendLine(QStringLiteral("紫"), kListingPurple);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("listing.doc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ProtocolDataFileBytes(listing, QStringLiteral("232C.ptc")));
    file.close();

    QProcess process;
    process.start(unrtf, {QStringLiteral("--html"), path});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString text = simplified(QString::fromUtf8(process.readAllStandardOutput()));

    // The header is black from the start; a colour shows where it changes.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{#000000}[セイラン]\n(Ver 3.3)\n(プロトコルアナライザデータファイル)\n"
                                               "(プロトコルファイル)\n232C.ptc\n(解析結果)\n")))
        << text.toStdString();
    for (const ResultLine& line : listing.lines()) {
        const QString colour = QStringLiteral("{#%1%2%3}")
                                   .arg(line.colour.r, 2, 16, QLatin1Char('0'))
                                   .arg(line.colour.g, 2, 16, QLatin1Char('0'))
                                   .arg(line.colour.b, 2, 16, QLatin1Char('0'));
        EXPECT_TRUE(text.contains(colour + line.text + u'\n')) << line.text.toStdString() << " in\n" << text.toStdString();
    }
}

} // namespace
} // namespace seiran
