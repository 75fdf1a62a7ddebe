/*
 * Lookups over the protocol grid's rows: a row by name, a part's row by position, and a part row's
 * grid name.
 */
#include "protocol/DecodeSettings.h"

#include <array>

namespace seiran {

namespace {

const std::array<QString, 5> kPartRowNames = {
    QStringLiteral("パート長"), QStringLiteral("送信マスク"), QStringLiteral("送信表示"),
    QStringLiteral("受信マスク"), QStringLiteral("受信表示"),
};

} // namespace

const ProtocolItem* DecodeSettings::find(const QString& name) const
{
    // Names match by containment, and global rows are searched before part rows.
    for (const ProtocolItem& item : globalItems)
        if (item.name.contains(name))
            return &item;
    for (const ProtocolItem& item : partItems)
        if (item.name.contains(name))
            return &item;
    return nullptr;
}

const ProtocolItem& DecodeSettings::partRow(int k, int i) const
{
    static const ProtocolItem empty;
    // Part 2's "受信マスク" (i = 3) sits at 8. Anything out of range yields a shared empty row.
    const long at = 5L * (k - 1) + i;
    if (k < 1 || i < 0 || i > 4 || at >= long(partItems.size()))
        return empty;
    return partItems[std::size_t(at)];
}

QString PartRowName(int k, int i)
{
    return QStringLiteral("パート") + QString::number(k) + u' ' + kPartRowNames[std::size_t(i)];
}

} // namespace seiran
