#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace seiran {

// One row of the protocol settings grid: the item name (column 0), its setting (column 1) and its
// value or memo (column 2).
struct ProtocolItem {
    QString name;
    QString setting;
    QString memo;
};

// What an analysis reads from the protocol definition: the grid's rows as plain items, and the
// definition's text lines for the part scripts. The settings grid fills it when "解析" is pressed;
// tests and the command line build it from their own item lists.
struct DecodeSettings {
    std::vector<ProtocolItem> globalItems; // grid rows 1 .. GlobalItemCount
    // Five rows a part, in the grid's order: part k's "パート長", "送信マスク", "送信表示",
    // "受信マスク", "受信表示" at 5(k - 1) .. 5(k - 1) + 4, named as the grid names them
    // ("パート1 パート長"). Rows missing at the end read as empty.
    std::vector<ProtocolItem> partItems;
    int partCount = 0;        // 0 .. 10
    QStringList protocolText; // the definition's lines; the scripts live below the part headers

    // The first row, global rows first, whose name contains `name`; nullptr when none does.
    const ProtocolItem* find(const QString& name) const;
    // Row i (0 .. 4) of part k (1 .. partCount); an empty row when the list is short.
    const ProtocolItem& partRow(int k, int i) const;
};

// The grid name of row i of part k: "パート" + k + " " + the row's own name.
QString PartRowName(int k, int i);

} // namespace seiran
