#pragma once

// Settings as the settings grid hands them over, built from item lists in the row order of the
// built-in definitions, with their parts and the definition text that holds the scripts.

#include "protocol/DecodeSettings.h"

#include <QString>
#include <QStringList>

namespace seiran::test {

struct Range {
    QString start = QStringLiteral("データの最初");
    QString end = QStringLiteral("データの最後");
    QString time = QStringLiteral("なし");
};

struct AsyncItems {
    QString page = QStringLiteral("1");
    QString tx, rx;
    QString baud = QStringLiteral("AUTO");
    QString width; // column 2 of "ボーレート"
    QString dataBits = QStringLiteral("8");
    QString stopBits = QStringLiteral("1");
    QString parity = QStringLiteral("なし");
    Range range;
};

struct SyncItems {
    QString page = QStringLiteral("1");
    QString clock, tx, rx;
    QString edge = QStringLiteral("Rise");
    QString order = QStringLiteral("MSB");
    Range range;
};

struct I2cItems {
    QString page = QStringLiteral("1");
    QString scl, sda;
    Range range;
};

DecodeSettings AsyncSettings(const AsyncItems& items);
DecodeSettings SyncSettings(const SyncItems& items);
DecodeSettings I2cSettings(const I2cItems& items);

// Appends a part: its five settings, and its section with the script lines to the definition text.
void AddPart(DecodeSettings& settings, const QString& length, const QString& txMask, const QString& txDisplay,
             const QString& rxMask, const QString& rxDisplay, const QStringList& scripts = {});

// Removes the global item whose name is `name`.
void RemoveItem(DecodeSettings& settings, const QString& name);
// The item named `name`.
ProtocolItem& Item(DecodeSettings& settings, const QString& name);

} // namespace seiran::test
