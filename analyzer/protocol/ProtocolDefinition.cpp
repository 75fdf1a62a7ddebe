#include "protocol/ProtocolDefinition.h"

#include "Cp932Text.h"

#include <algorithm>
#include <vector>

namespace seiran {

namespace {

constexpr QChar kFullWidthSpace = QChar(0x3000);

bool isAnySpace(QChar c) { return c == u' ' || c == kFullWidthSpace; }

void cutAt(QString& text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    if (at >= 0)
        text.truncate(at);
}

// A cell's text is one line of the file: a line break typed or pasted into a cell would split the
// line and shift every line after it.
QString oneLine(const QString& cell)
{
    qsizetype end = cell.size();
    for (QChar c : {QChar(u'\r'), QChar(u'\n')}) {
        const qsizetype at = cell.indexOf(c);
        if (at >= 0)
            end = std::min(end, at);
    }
    return cell.left(end);
}

// Numbers as the settings are written: an optional sign and decimal digits; anything else (and
// anything beyond 32 bits) is no number.
bool toNumber(const QString& text, qint64& number)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (ok)
        number = n;
    return ok;
}

// The communication types whose choice cells are cycled and which insert the new item at row 10.
const QString kSynchronousMark = QStringLiteral("同期");
const QString kI2cMark = QStringLiteral("I2C");
const QString kAsynchronousMark = QStringLiteral("非同期");

} // namespace

ItemLine parseItemLine(QStringView line)
{
    ItemLine item;
    const qsizetype eq = line.indexOf(u'=');
    item.name = (eq < 0 ? line : line.left(eq)).toString();

    QString value = (eq < 0 ? line : line.mid(eq + 1)).toString();
    if (!value.isEmpty() && isAnySpace(value.front()))
        value.remove(0, 1);
    cutAt(value, u'\t');
    cutAt(value, u' ');
    cutAt(value, kFullWidthSpace);
    item.value = value;

    const qsizetype memo = line.indexOf(u"//");
    if (memo >= 0) {
        QString text = line.mid(memo + 2).toString();
        if (!text.isEmpty() && isAnySpace(text.front()))
            text.remove(0, 1);
        item.memo = text;
    }
    return item;
}

QString formatItemLine(const QString& name, const QString& value, const QString& memo)
{
    QString line = oneLine(name) + QStringLiteral("= ") + oneLine(value);
    const QString note = oneLine(memo);
    if (!note.isEmpty())
        line += QStringLiteral("\t// ") + note;
    return line;
}

QString partHeader(int part) { return QStringLiteral("(パート%1 設定)").arg(part); }

const std::array<QString, kPartItemCount>& partItemNames()
{
    static const std::array<QString, kPartItemCount> names{
        QStringLiteral("パート長"), QStringLiteral("送信マスク"), QStringLiteral("送信表示"),
        QStringLiteral("受信マスク"), QStringLiteral("受信表示")};
    return names;
}

bool isChannelItem(const QString& name)
{
    static const QString kNames[] = {QStringLiteral("クロックCH"), QStringLiteral("送信CH"), QStringLiteral("受信CH"),
                                     QStringLiteral("SCL CH"), QStringLiteral("SDA CH")};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const QString& n) { return name.contains(n); });
}

// Origin 0 shows one less than the file holds (a stored text that is no number counts as 1, so it
// shows as 0) and stores one more than shown (no number counts as 0). Origin 1 shows the text as
// stored and stores the number shown (no number is stored as 1). Any origin other than 0 is taken
// as counting from 1.
QString channelToShown(const QString& stored, int origin)
{
    if (stored.isEmpty())
        return {};
    if (origin != 0)
        return stored;
    qint64 n = 1;
    if (!toNumber(stored, n))
        n = 1;
    return QString::number(n - 1);
}

QString channelToStored(const QString& shown, int origin)
{
    if (shown.isEmpty())
        return {};
    qint64 n = 0;
    if (origin == 0) {
        if (!toNumber(shown, n))
            n = 0;
        return QString::number(n + 1);
    }
    if (!toNumber(shown, n))
        n = 1;
    return QString::number(n);
}

void ProtocolGrid::clearBody()
{
    for (int row = 1; row < kProtocolGridRows; ++row)
        for (QString& cell : cells[std::size_t(row)])
            cell.clear();
}

void ProtocolGrid::setHeader()
{
    cells[0] = {QStringLiteral("項目"), QStringLiteral("設定"), QStringLiteral("値／メモ")};
}

QString definitionErrorText(DefinitionError error, int part)
{
    switch (error) {
    case DefinitionError::None:
        return {};
    case DefinitionError::NotSeiranFile:
        return QStringLiteral("セイランのファイルではありません。");
    case DefinitionError::WrongVersion:
        return QStringLiteral("プロトコルファイルのバージョンが違います。");
    case DefinitionError::NoGlobalHeader:
        return QStringLiteral("全体設定のヘッダーが見つかりません。");
    case DefinitionError::BadItemCount:
        return QStringLiteral("全体設定の項目数の値が異常です。");
    case DefinitionError::PartsDoNotFit:
        return QStringLiteral("パート設定が多過ぎて設定表に入りません。");
    case DefinitionError::PartLinesMissing:
        return QStringLiteral("パート%1の設定項目が足りません。").arg(part);
    }
    return {};
}

int findLine(const QStringList& text, const QString& line) { return int(text.indexOf(line)); }

namespace {

struct Layout {
    int globalHeader = -1;
    int itemCount = 0;
    std::array<int, kMaxParts + 1> partHeader{}; // [k]: line of part k's header, -1 when missing
    int partCount = 0;
};

// Finds the sections and checks that every line the load reads and the write-back replaces lies
// inside the text and that no section runs into another's header.
DefinitionLoad checkLayout(const QStringList& text, Layout& layout)
{
    DefinitionLoad result;
    const int size = int(text.size());
    if (size < 1 || text[0] != kPtcHeader) {
        result.error = DefinitionError::NotSeiranFile;
        return result;
    }
    const bool old = size >= 2 && text[1] == kPtcVersion33;
    if (size < 2 || (!old && text[1] != kPtcVersion52)) {
        result.error = DefinitionError::WrongVersion;
        return result;
    }
    layout.globalHeader = findLine(text, kPtcGlobalHeader);
    if (layout.globalHeader < 0) {
        result.error = DefinitionError::NoGlobalHeader;
        return result;
    }
    const int countLine = layout.globalHeader + 1;
    qint64 count = 0;
    if (countLine < size && !toNumber(parseItemLine(text[countLine]).value, count))
        count = 0;
    result.globalItemCount = int(std::clamp<qint64>(count, -1, kProtocolGridRows));
    const int rowsNeeded = int(count) + (old ? 1 : 0);
    if (count <= 0 || countLine + count >= size || rowsNeeded > kLastProtocolGridRow) {
        result.error = DefinitionError::BadItemCount;
        return result;
    }
    layout.itemCount = int(count);

    layout.partHeader.fill(-1);
    if (findLine(text, partHeader(1)) >= 0) {
        for (int k = 1; k <= kMaxParts; ++k) {
            layout.partHeader[std::size_t(k)] = findLine(text, partHeader(k));
            if (layout.partHeader[std::size_t(k)] >= 0)
                layout.partCount = k;
        }
    }
    if (rowsNeeded + kPartItemCount * layout.partCount > kLastProtocolGridRow) {
        result.error = DefinitionError::PartsDoNotFit;
        return result;
    }
    // Lines that belong to a section and must not be another section's header.
    std::vector<std::pair<int, int>> spans{{layout.globalHeader + 1, layout.globalHeader + 1 + layout.itemCount}};
    for (int k = 1; k <= layout.partCount; ++k) {
        const int h = layout.partHeader[std::size_t(k)];
        if (h < 0)
            continue;
        if (h + kPartItemCount >= size) {
            result.error = DefinitionError::PartLinesMissing;
            result.failedPart = k;
            return result;
        }
        spans.emplace_back(h + 1, h + kPartItemCount);
    }
    for (const auto& [first, last] : spans) {
        for (int k = 1; k <= layout.partCount; ++k) {
            const int h = layout.partHeader[std::size_t(k)];
            if (h >= first && h <= last) {
                result.error = DefinitionError::PartLinesMissing;
                result.failedPart = k;
                return result;
            }
        }
        if (layout.globalHeader >= first && layout.globalHeader <= last) {
            result.error = DefinitionError::BadItemCount;
            return result;
        }
    }
    return result;
}

void fillPartRows(const QStringList& text, const Layout& layout, int itemCount, ProtocolGrid& grid)
{
    for (int k = 1; k <= layout.partCount; ++k) {
        const int h = layout.partHeader[std::size_t(k)];
        if (h < 0)
            continue;
        const int base = itemCount + kPartItemCount * (k - 1);
        for (int i = 1; i <= kPartItemCount; ++i) {
            const ItemLine item = parseItemLine(text[h + i]);
            grid.at(0, base + i) = QStringLiteral("パート%1 ").arg(k) + partItemNames()[std::size_t(i - 1)];
            grid.at(1, base + i) = item.value;
            grid.at(2, base + i) = item.memo;
        }
    }
}

// The older version lacks "解析終了点": it is inserted after "解析開始点" (row 10 for the
// asynchronous type, row 9 otherwise; never past the end of the global rows).
void insertEndPointRow(ProtocolGrid& grid, const QString& type, int oldCount)
{
    const int wanted = type.contains(kAsynchronousMark) ? 10 : 9;
    const int row = std::min(wanted, oldCount + 1);
    for (int r = kLastProtocolGridRow - 1; r >= row; --r)
        grid.cells[std::size_t(r + 1)] = grid.cells[std::size_t(r)];
    grid.cells[std::size_t(row)] = {QStringLiteral("解析終了点"), QStringLiteral("データの最後"), QString()};
}

// The text of the older version in the current layout: the count line holds the new count and a
// line for the new item is inserted after the last global item, so every part section (header,
// items and script lines alike) moves down one line and no line of the text is lost. The grid
// write-back then fills the global and part items.
void convertText(QStringList& text, const Layout& layout, int newCount)
{
    text[1] = kPtcVersion52;
    text[layout.globalHeader + 1] = QString::number(newCount);
    text.insert(layout.globalHeader + 1 + layout.itemCount + 1, QString());
}

} // namespace

DefinitionLoad loadGridFromText(QStringList& text, ProtocolGrid& grid, int origin)
{
    Layout layout;
    DefinitionLoad result = checkLayout(text, layout);
    if (!result.ok())
        return result;
    const bool old = text[1] == kPtcVersion33;

    for (const QString& line : text) {
        // Sections beyond part 10 are not read: say so instead of silently leaving them out.
        if (line.startsWith(QStringLiteral("(パート")) && line.endsWith(QStringLiteral(" 設定)"))) {
            bool ok = false;
            const int k = line.mid(4, line.size() - 8).toInt(&ok);
            if (ok && k > kMaxParts)
                result.ignoredHeaders.append(line);
        }
    }

    ProtocolGrid next = grid;
    next.clearBody();
    QString type;
    for (int r = 1; r <= layout.itemCount; ++r) {
        const ItemLine item = parseItemLine(text[layout.globalHeader + 1 + r]);
        QString value = item.value;
        if (value == u"Up")
            value = QStringLiteral("Rise");
        else if (value == u"Down")
            value = QStringLiteral("Fall");
        if (isChannelItem(item.name))
            value = channelToShown(value, origin);
        if (value.contains(kSynchronousMark) || value.contains(kI2cMark))
            type = value;
        next.at(0, r) = item.name;
        next.at(1, r) = value;
        next.at(2, r) = item.memo;
    }
    int count = layout.itemCount;
    if (old) {
        insertEndPointRow(next, type, count);
        ++count;
    }
    fillPartRows(text, layout, count, next);

    if (old) {
        QStringList converted = text;
        convertText(converted, layout, count);
        if (!writeGridToText(next, count, layout.partCount, origin, converted)) {
            result.error = DefinitionError::BadItemCount;
            return result;
        }
        text = converted;
        result.converted = true;
    }
    grid = next;
    result.globalItemCount = count;
    result.partCount = layout.partCount;
    result.communicationType = type;
    return result;
}

bool writeGridToText(const ProtocolGrid& grid, int globalItemCount, int partCount, int origin, QStringList& text)
{
    const int size = int(text.size());
    const int i0 = findLine(text, kPtcGlobalHeader);
    if (i0 < 0 || globalItemCount < 0 || partCount < 0 || partCount > kMaxParts
        || i0 + 1 + globalItemCount >= size
        || globalItemCount + kPartItemCount * partCount > kLastProtocolGridRow)
        return false;

    // Where each part goes; a part without a header is written only when its rows are empty too.
    std::array<int, kMaxParts + 1> headers{};
    headers.fill(-1);
    for (int k = 1; k <= partCount; ++k) {
        const int h = findLine(text, partHeader(k));
        const int base = globalItemCount + kPartItemCount * (k - 1);
        if (h < 0) {
            for (int i = 1; i <= kPartItemCount; ++i)
                for (int c = 0; c < kProtocolGridColumns; ++c)
                    if (!grid.at(c, base + i).isEmpty())
                        return false;
            continue;
        }
        if (h + kPartItemCount >= size)
            return false;
        headers[std::size_t(k)] = h;
    }

    for (int r = 1; r <= globalItemCount; ++r) {
        const QString& name = grid.at(0, r);
        QString value = grid.at(1, r);
        if (isChannelItem(name))
            value = channelToStored(value, origin);
        text[i0 + 1 + r] = formatItemLine(name, value, grid.at(2, r));
    }
    for (int k = 1; k <= partCount; ++k) {
        const int h = headers[std::size_t(k)];
        if (h < 0)
            continue;
        const int base = globalItemCount + kPartItemCount * (k - 1);
        for (int i = 1; i <= kPartItemCount; ++i) {
            QString name = grid.at(0, base + i);
            const qsizetype space = name.indexOf(u' ');
            if (space >= 0)
                name.remove(0, space + 1);
            text[h + i] = formatItemLine(name, grid.at(1, base + i), grid.at(2, base + i));
        }
    }
    return true;
}

bool decodeDefinitionBytes(QByteArrayView bytes, QStringList& lines, int* badLine)
{
    int bad = -1;
    const std::optional<QString> text = decodeCp932(bytes, &bad);
    if (!text) {
        if (badLine) {
            const QByteArrayView before = bytes.first(std::clamp<qsizetype>(bad, 0, bytes.size()));
            *badLine = int(splitTextLines(QString::fromLatin1(before.data(), before.size())).size());
            if (*badLine > 0 && !before.endsWith('\n') && !before.endsWith('\r'))
                --*badLine;
        }
        return false;
    }
    lines.clear();
    for (QStringView line : splitTextLines(*text))
        lines.append(line.toString());
    return true;
}

} // namespace seiran
