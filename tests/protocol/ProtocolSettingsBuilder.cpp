/*
 * Builds DecodeSettings values for tests in the shape the settings grid hands over. Each protocol
 * builder lists its global items in a fixed row order, and withText writes matching definition
 * text: a header, the item count, then one "name= setting" line per item. AddPart then adds part
 * rows and a part section with script lines. RemoveItem and Item change only globalItems
 * afterwards, so text already written by withText keeps its rows.
 */
#include "ProtocolSettingsBuilder.h"

#include <algorithm>

namespace seiran::test {

namespace {

// The text is four header lines, then one line per item. For the I2C builder's seven items the
// count line reads "項目数= 7".
DecodeSettings withText(std::vector<ProtocolItem> items)
{
    DecodeSettings s;
    // The items are moved in before the count is taken, so the count line always matches
    // globalItems.
    s.globalItems = std::move(items);
    s.protocolText << QStringLiteral("[セイラン]") << QStringLiteral("(Ver 5.2)") << QStringLiteral("(全体設定)")
                   << QStringLiteral("項目数= %1").arg(s.globalItems.size());
    // Only the name and the setting are written; the third field, such as the baud-rate width,
    // does not appear in the text.
    for (const ProtocolItem& item : s.globalItems)
        s.protocolText << item.name + QStringLiteral("= ") + item.setting;
    return s;
}

} // namespace

DecodeSettings AsyncSettings(const AsyncItems& i)
{
    // Eleven rows in grid order; only the baud-rate row carries a third value, the width from
    // AsyncItems.
    return withText({
        {QStringLiteral("通信方式"), QStringLiteral("非同期シリアル"), {}},
        {QStringLiteral("ロジアナNo"), i.page, {}},
        {QStringLiteral("送信CH"), i.tx, {}},
        {QStringLiteral("受信CH"), i.rx, {}},
        {QStringLiteral("ボーレート"), i.baud, i.width},
        {QStringLiteral("データビット長"), i.dataBits, {}},
        {QStringLiteral("ストップビット長"), i.stopBits, {}},
        {QStringLiteral("パリティ"), i.parity, {}},
        {QStringLiteral("解析開始点"), i.range.start, {}},
        {QStringLiteral("解析終了点"), i.range.end, {}},
        {QStringLiteral("時間表示"), i.range.time, {}},
    });
}

DecodeSettings SyncSettings(const SyncItems& i)
{
    return withText({
        {QStringLiteral("通信方式"), QStringLiteral("同期シリアル(Bit単位)"), {}},
        {QStringLiteral("ロジアナNo"), i.page, {}},
        {QStringLiteral("クロックCH"), i.clock, {}},
        {QStringLiteral("送信CH"), i.tx, {}},
        {QStringLiteral("受信CH"), i.rx, {}},
        {QStringLiteral("クロックエッジ"), i.edge, {}},
        {QStringLiteral("MSB/LSBファースト"), i.order, {}},
        {QStringLiteral("解析開始点"), i.range.start, {}},
        {QStringLiteral("解析終了点"), i.range.end, {}},
        {QStringLiteral("時間表示"), i.range.time, {}},
    });
}

DecodeSettings I2cSettings(const I2cItems& i)
{
    return withText({
        {QStringLiteral("通信方式"), QStringLiteral("I2C"), {}},
        {QStringLiteral("ロジアナNo"), i.page, {}},
        {QStringLiteral("SCL CH"), i.scl, {}},
        {QStringLiteral("SDA CH"), i.sda, {}},
        {QStringLiteral("解析開始点"), i.range.start, {}},
        {QStringLiteral("解析終了点"), i.range.end, {}},
        {QStringLiteral("時間表示"), i.range.time, {}},
    });
}

void AddPart(DecodeSettings& s, const QString& length, const QString& txMask, const QString& txDisplay,
             const QString& rxMask, const QString& rxDisplay, const QStringList& scripts)
{
    // partCount is incremented first, so the first part is 1, and k numbers both the section
    // header and the row names.
    const int k = ++s.partCount;
    // The order of the five values matches PartRowName's indices 0 to 4.
    const QString values[5] = {length, txMask, txDisplay, rxMask, rxDisplay};
    s.protocolText << QStringLiteral("(パート%1 設定)").arg(k);
    for (int i = 0; i < 5; ++i) {
        const QString name = PartRowName(k, i);
        s.partItems.push_back({name, values[i], {}});
        // The text line uses the row name after its first space: "A B" gives "B= value". With no
        // space, indexOf returns -1 and mid(0) keeps the whole name.
        s.protocolText << name.mid(name.indexOf(u' ') + 1) + QStringLiteral("= ") + values[i];
    }
    // Script lines follow the part's five setting lines in the order given; none are added when
    // scripts is empty.
    s.protocolText << scripts;
}

void RemoveItem(DecodeSettings& s, const QString& name)
{
    // Every item with that name is removed; a name that is not present leaves the list unchanged.
    std::erase_if(s.globalItems, [&](const ProtocolItem& item) { return item.name == name; });
}

ProtocolItem& Item(DecodeSettings& s, const QString& name)
{
    // The result of find_if is dereferenced unchecked, so the name must be among globalItems.
    return *std::find_if(s.globalItems.begin(), s.globalItems.end(),
                         [&](const ProtocolItem& item) { return item.name == name; });
}

} // namespace seiran::test
