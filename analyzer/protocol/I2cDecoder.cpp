// I2C decoding: START and STOP conditions and the SCL rising edges between them, read in groups of
// nine (eight bits and the acknowledge bit).

#include "protocol/DecodeCommon.h"

#include "view/PageState.h"

#include <algorithm>

namespace seiran {

namespace {

QString hex2(int v)
{
    return QString::number(v & 0xFF, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

bool RunI2c(Analysis& a)
{
    CommonSettings common;
    if (!ReadCommonSettings(a, true, common))
        return false;
    const ProtocolItem* sclItem = a.require(QStringLiteral("SCL CH"));
    if (!sclItem)
        return false;
    ChannelSetting scl;
    if (!ReadChannel(a, common, QStringLiteral("SCL CH"), *sclItem, scl))
        return false;
    if (scl.channel == 0) {
        a.log(QStringLiteral("SCL CHが空白です。"));
        return false;
    }
    SampleRange range;
    if (!ReadSampleRange(a, common, range))
        return false;

    // One walk over both lines gives the three lists: SCL rising edges (with SDA there), START
    // (SDA falls while SCL is high) and STOP (SDA rises while SCL is high), SCL read after the change.
    const std::uint64_t sclBit = scl.bit();
    const std::uint64_t sdaBit = common.sda.bit();
    DecodeWorkspace& w = a.work;
    CollectTransitions(*common.page, sclBit | sdaBit, range.first, range.last, w.clock);
    w.edges.clear();
    w.edgeData.clear();
    w.starts.clear();
    w.stops.clear();
    std::uint64_t before = w.clock.initial;
    for (const Transition& t : w.clock.changes) {
        const std::uint64_t now = t.levels;
        if ((now & sclBit) && !(before & sclBit)) {
            w.edges.push_back(t.position);
            w.edgeData.push_back((now & sdaBit) ? 1 : 0);
        }
        if ((now & sclBit) && ((now ^ before) & sdaBit))
            ((now & sdaBit) ? w.stops : w.starts).push_back(t.position);
        before = now;
    }
    if (w.edges.size() < 9) {
        a.log(QStringLiteral("I2Cエラー　クロックパルスが見つかりません（9個未満）。"));
        return true;
    }
    if (w.starts.empty()) {
        a.log(QStringLiteral("I2Cエラー　STARTが見つかりません。"));
        return true;
    }
    if (w.stops.empty()) {
        a.log(QStringLiteral("I2Cエラー　STOPが見つかりません。"));
        return true;
    }

    AnalysisTimeText stamp = MakeTimeText(a, common, range);
    for (const std::int32_t s : w.starts) {
        const QString time = stamp(s);
        const auto e = std::upper_bound(w.stops.begin(), w.stops.end(), s);
        if (e == w.stops.end())
            break;
        const auto firstEdge = std::upper_bound(w.edges.begin(), w.edges.end(), s);
        const auto afterLast = std::lower_bound(w.edges.begin(), w.edges.end(), *e);
        const std::ptrdiff_t first = firstEdge - w.edges.begin();
        const std::ptrdiff_t last = (afterLast - w.edges.begin()) - 1;
        const std::ptrdiff_t m = last - first;
        // Each line stands for the transfer from its START to its STOP.
        const auto unit = [&](const QString& className, const QString& text, std::uint32_t colour) {
            a.sink.addUnit({QStringLiteral("I2C"), className, s, *e, text, colour});
        };
        if (m < 9) {
            const QString error = QStringLiteral(" I2Cエラー　STARTとSTOPの間のSCLのパルスの数が9未満です。");
            a.sink.addLine(time + error, kLineRed);
            unit(QStringLiteral("error"), error.trimmed(), kLineRed);
            break;
        }
        if (m % 9 != 0) {
            const QString error = QStringLiteral(" I2Cエラー　STARTとSTOPの間のSCLのパルスの数が9の倍数ではありません。");
            a.sink.addLine(time + error, kLineRed);
            unit(QStringLiteral("error"), error.trimmed(), kLineRed);
            break;
        }
        // Groups of nine edges; the STOP's own edge, alone in the last group, is not read.
        auto byteAt = [&](std::ptrdiff_t from) {
            int v = 0;
            for (int i = 0; i < 8; ++i)
                v = (v << 1) | w.edgeData[std::size_t(from + i)];
            return v;
        };
        const int addressByte = byteAt(first);
        QString line = time + QStringLiteral("Address=") + hex2(addressByte >> 1)
                       + ((addressByte & 1) ? QStringLiteral(" R") : QStringLiteral(" W"));
        int index = 0;
        for (std::ptrdiff_t g = first + 9; g + 9 <= last; g += 9, ++index)
            line += (index % 8 == 0 ? QStringLiteral(" Data=") : QStringLiteral(" ")) + hex2(byteAt(g));
        unit(QStringLiteral("transfer"), line.mid(time.size()), kLineBlack);
        a.sink.addLine(std::move(line), kLineBlack);
    }
    return true;
}

} // namespace seiran
