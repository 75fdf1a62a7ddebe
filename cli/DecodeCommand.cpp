#include "DecodeCommand.h"

#include "core/AnalyzerState.h"
#include "protocol/AnalyzeProtocol.h"

#include <cstdio>

namespace seiran::cli {

namespace {

void addPart(DecodeSettings& s, const QString& length, const QString& tx, const QString& rx)
{
    const int k = ++s.partCount;
    const QString rows[5] = {length, QString(), tx, QString(), rx};
    s.protocolText << QStringLiteral("(パート%1 設定)").arg(k);
    for (int i = 0; i < 5; ++i)
        s.partItems.push_back({PartRowName(k, i), rows[i], {}});
}

} // namespace

std::optional<DecodeSettings> BuiltInDefinition(const QString& name, int page, int channelOrigin)
{
    auto ch = [&](int c) { return QString::number(c + channelOrigin); };
    const QString pageNumber = QString::number(page + 1);
    const std::vector<ProtocolItem> range = {{QStringLiteral("解析開始点"), QStringLiteral("データの最初"), {}},
                                             {QStringLiteral("解析終了点"), QStringLiteral("データの最後"), {}},
                                             {QStringLiteral("時間表示"), QStringLiteral("絶対"), {}}};
    DecodeSettings s;
    if (name == u"232C.ptc") {
        s.globalItems = {{QStringLiteral("通信方式"), QStringLiteral("非同期シリアル"), {}},
                         {QStringLiteral("ロジアナNo"), pageNumber, {}},
                         {QStringLiteral("送信CH"), ch(4), {}},
                         {QStringLiteral("受信CH"), QString(), {}},
                         {QStringLiteral("ボーレート"), QStringLiteral("AUTO"), {}},
                         {QStringLiteral("データビット長"), QStringLiteral("8"), {}},
                         {QStringLiteral("ストップビット長"), QStringLiteral("1"), {}},
                         {QStringLiteral("パリティ"), QStringLiteral("なし"), {}}};
        s.globalItems.insert(s.globalItems.end(), range.begin(), range.end());
        addPart(s, QStringLiteral("16"), QStringLiteral("TX:,ASCll,,青"), QStringLiteral("RX:,ASCll,,緑"));
    } else if (name == u"I2C.ptc") {
        s.globalItems = {{QStringLiteral("通信方式"), QStringLiteral("I2C"), {}},
                         {QStringLiteral("ロジアナNo"), pageNumber, {}},
                         {QStringLiteral("SCL CH"), ch(5), {}},
                         {QStringLiteral("SDA CH"), ch(6), {}}};
        s.globalItems.insert(s.globalItems.end(), range.begin(), range.end());
    } else if (name == u"SPI.ptc") {
        s.globalItems = {{QStringLiteral("通信方式"), QStringLiteral("同期シリアル(Bit単位)"), {}},
                         {QStringLiteral("ロジアナNo"), pageNumber, {}},
                         {QStringLiteral("クロックCH"), ch(8), {}},
                         {QStringLiteral("送信CH"), ch(9), {}},
                         {QStringLiteral("受信CH"), ch(11), {}},
                         {QStringLiteral("クロックエッジ"), QStringLiteral("Rise"), {}},
                         {QStringLiteral("MSB/LSBファースト"), QStringLiteral("MSB"), {}}};
        s.globalItems.insert(s.globalItems.end(), range.begin(), range.end());
        addPart(s, QStringLiteral("8"), QStringLiteral("MOSI:,HEX,,青"), QStringLiteral("MISO:,HEX,,赤"));
    } else {
        return std::nullopt;
    }
    return s;
}

QString TerminalLine(const ListingLine& line, bool colour)
{
    if (!colour || line.colour == kLineBlack)
        return line.text;
    return QStringLiteral("\x1b[38;2;%1;%2;%3m").arg(line.colour >> 16).arg(line.colour >> 8 & 0xFF).arg(line.colour & 0xFF)
           + line.text + QStringLiteral("\x1b[0m");
}

int DecodePage(AnalyzerState& state, int page, const QString& definition, bool colour)
{
    const auto settings = BuiltInDefinition(definition, page, state.settings.channelOrigin);
    if (!settings) {
        std::fprintf(stderr, "seiran-cli: unknown protocol definition '%s' (232C.ptc, I2C.ptc, SPI.ptc)\n",
                     definition.toUtf8().constData());
        return 2;
    }
    ListingBuffer listing;
    DecodeWorkspace workspace;
    const bool ok = AnalyzeProtocol(EnvironmentOf(state), *settings, listing, workspace);
    for (const ListingLine& line : listing.lines)
        std::printf("%s\n", TerminalLine(line, colour).toUtf8().constData());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace seiran::cli
