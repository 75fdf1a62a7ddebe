// The picture and printout files, read by programs that are not ours: emf2svg-conv turns our
// enhanced metafile into SVG, pdftoppm renders the printed PDF (both installed by
// scripts/install-deps.sh). The renderings must not be blank and must have the rows where the
// geometry puts them.

#include "../render/RenderFixtures.h"

#include "PictureFiles.h"
#include "ProtocolPrint.h"
#include "output/WavePicture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace seiran {
namespace {

using namespace test;

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "output_qt_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

// Dark pixels in a rectangle of the image.
int darkPixels(const QImage& image, QRect r)
{
    int n = 0;
    r = r.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

bool run(const QString& program, const QStringList& args, QString& output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(60000);
    output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Four wires of 100 samples; CH0 high from index 10 to 19, CH3 high from index 50 on.
struct PlaneCopy {
    std::unique_ptr<PageState> page = MakePlanePage(4, 100);
    std::unique_ptr<PageView> view;
    PictureRequest request;
    PictureGeometry geometry;
    PlaneCopy()
    {
        SetHigh(*page, 0, 10, 20);
        SetHigh(*page, 3, 50, 100);
        view = MakeView(*page);
        request.kind = CopyPageKind::BitPlanes;
        request.range = {1, 100, {}};
        request.sizes = {0.3, 7, 4, {}};
        geometry = ComputePictureGeometry(*page, request);
    }
    QByteArray render(PictureFormat format)
    {
        PictureTexts texts;
        texts.intervalText = QStringLiteral("10nS");
        return RenderPicture(format, geometry.width, geometry.height,
                             [&](Canvas& canvas) { DrawWavePicture(*page, *view, texts, request, canvas); });
    }
};

// The rows of the copy at 0.1 mm a pixel: CH0 low over L … L + 10 w, CH0 high over the next 10 w,
// CH3 low before index 50 and high after. The rectangles keep clear of the time ticks (every
// 20 samples, 31 mm apart from L).
void expectRows(const QImage& image)
{
    ASSERT_EQ(image.width(), 2450);
    // Row 0: low at 36.85 mm from 75 to 90.5 mm, high at 32.65 mm from 90.5 to 106 mm.
    EXPECT_GT(darkPixels(image, QRect(770, 366, 120, 6)), 120);
    EXPECT_EQ(darkPixels(image, QRect(770, 322, 120, 6)), 0);
    EXPECT_GT(darkPixels(image, QRect(920, 324, 120, 6)), 120);
    // Row 3: high at 53.65 mm right of L + 50 w, low at 57.85 mm left of it.
    EXPECT_GT(darkPixels(image, QRect(1540, 534, 130, 6)), 130);
    EXPECT_GT(darkPixels(image, QRect(1080, 576, 280, 6)), 280);
    EXPECT_EQ(darkPixels(image, QRect(1080, 534, 280, 6)), 0);
    // Between row 0 and row 1: blank.
    EXPECT_EQ(darkPixels(image, QRect(770, 375, 280, 15)), 0);
    // Heading text at the top left.
    EXPECT_GT(darkPixels(image, QRect(50, 250, 300, 50)), 50);
}

TEST(OutputFiles, EmfReadByEmf2svg)
{
    app();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    ASSERT_FALSE(tool.isEmpty()) << "emf2svg-conv is missing: run scripts/install-deps.sh";
    QTemporaryDir dir;
    PlaneCopy copy;
    const QString emf = dir.filePath(QStringLiteral("copy.emf"));
    const QString svg = dir.filePath(QStringLiteral("copy.svg"));
    QString error;
    ASSERT_TRUE(WritePictureFile(emf, copy.render(PictureFormat::Emf), error)) << error.toStdString();
    QString output;
    ASSERT_TRUE(run(tool, {QStringLiteral("-i"), emf, QStringLiteral("-o"), svg}, output)) << output.toStdString();
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage image(2450, copy.geometry.height / 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
    }
    expectRows(image);
}

TEST(OutputFiles, PngSvgAndPdf)
{
    app();
    PlaneCopy copy;
    QImage png = QImage::fromData(copy.render(PictureFormat::Png), "PNG");
    ASSERT_FALSE(png.isNull());
    expectRows(png);

    QSvgRenderer svg(copy.render(PictureFormat::Svg));
    ASSERT_TRUE(svg.isValid());
    QImage fromSvg(2450, copy.geometry.height / 10, QImage::Format_RGB32);
    fromSvg.fill(Qt::white);
    {
        QPainter painter(&fromSvg);
        svg.render(&painter, QRectF(0, 0, fromSvg.width(), fromSvg.height()));
    }
    expectRows(fromSvg);

    const QByteArray pdf = copy.render(PictureFormat::Pdf);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
}

TEST(OutputFiles, ThirtyLineListingPrintsTwoSheets)
{
    app();
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftoppm.isEmpty() || pdftotext.isEmpty()) << "poppler-utils is missing: run scripts/install-deps.sh";
    ProtocolPrintout printout;
    printout.caption = QStringLiteral("プロトコル");
    for (int i = 0; i < 30; ++i)
        printout.lines << QStringLiteral("DATA %1 0x%2").arg(i, 2, 10, QLatin1Char('0')).arg(i * 7, 2, 16, QLatin1Char('0'));
    for (int r = 0; r < 11; ++r)
        printout.grid.push_back({QStringLiteral("項目%1").arg(r), QStringLiteral("%1").arg(r), QString()});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listing.pdf"));
    QString error;
    ASSERT_TRUE(PrintProtocolToPdf(printout, pdf, error)) << error.toStdString();

    QString output;
    ASSERT_TRUE(run(pdftotext, {QStringLiteral("-layout"), pdf, dir.filePath(QStringLiteral("listing.txt"))}, output));
    QFile text(dir.filePath(QStringLiteral("listing.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList sheets = QString::fromUtf8(text.readAll()).split(QChar(u'\f'), Qt::SkipEmptyParts);
    ASSERT_GE(sheets.size(), 2);
    EXPECT_TRUE(sheets[0].contains(QStringLiteral("(1/2ページ)")));
    EXPECT_TRUE(sheets[0].contains(QStringLiteral("DATA 23")));
    EXPECT_FALSE(sheets[0].contains(QStringLiteral("DATA 24")));
    EXPECT_TRUE(sheets[0].contains(QStringLiteral("項目10")));
    EXPECT_TRUE(sheets[1].contains(QStringLiteral("(2/2ページ)")));
    EXPECT_TRUE(sheets[1].contains(QStringLiteral("DATA 29")));

    // Rendered at 50 dpi: two landscape sheets, text on the left, the ruled table on the right.
    ASSERT_TRUE(run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf,
                               dir.filePath(QStringLiteral("sheet"))}, output)) << output.toStdString();
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("sheet*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), 2);
    const QImage first(dir.filePath(pngs[0]));
    const QImage second(dir.filePath(pngs[1]));
    ASSERT_GT(first.width(), first.height()); // landscape
    const double dotsPerMm = 50 / 25.4;
    const auto mm = [&](double v) { return int((v + 5) * dotsPerMm); }; // the printable area starts 5 mm in
    EXPECT_GT(darkPixels(first, QRect(mm(20), mm(40), mm(100) - mm(20), mm(190) - mm(40))), 200); // text lines
    EXPECT_GT(darkPixels(first, QRect(mm(150), mm(39), mm(280) - mm(150), mm(107) - mm(39))), 300); // the table
    EXPECT_GT(darkPixels(second, QRect(mm(20), mm(40), mm(100) - mm(20), mm(80) - mm(40))), 50);
    EXPECT_EQ(darkPixels(second, QRect(mm(150), mm(39), mm(280) - mm(150), mm(107) - mm(39))), 0); // no table left
}

} // namespace
} // namespace seiran
