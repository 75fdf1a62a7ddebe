#pragma once

// What the decoders share: the analysis context, the settings common to every communication
// type, the channel check and the analysis range.

#include "protocol/AnalyzeProtocol.h"
#include "protocol/PartScripts.h"

#include <cstdint>
#include <optional>

namespace seiran {

struct Analysis {
    const DecodeEnvironment& env;
    const DecodeSettings& settings;
    ListingSink& sink;
    DecodeWorkspace& work;
    QString type;

    void log(const QString& line) const;
    // The row named `name`, or nullptr after logging "設定項目「name」が見つかりません。".
    const ProtocolItem* require(const QString& name) const;
};

// A channel of an item: counted from 1 (0 = not used), and as the grid shows it.
struct ChannelSetting {
    int channel = 0;
    QString shown;
    std::uint64_t bit() const { return channel > 0 ? std::uint64_t(1) << (channel - 1) : 0; }
};

struct CommonSettings {
    int pageIndex = 0;
    const PageState* page = nullptr;
    ChannelSetting tx, rx, sda;
    const ProtocolItem* startPoint = nullptr;
    const ProtocolItem* endPoint = nullptr;
    const ProtocolItem* timeDisplay = nullptr;
};

// The analysis range as sample indices counted from 0, and the sample index of the time reference.
struct SampleRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int64_t reference = 0;
    std::int32_t total = 0; // samples of the capture
};

bool ReadCommonSettings(const Analysis& a, bool i2c, CommonSettings& out);
// Checks an item's setting as a channel of the page; false after logging the range message.
bool ReadChannel(const Analysis& a, const CommonSettings& common, const QString& name, const ProtocolItem& item,
                 ChannelSetting& out);
bool ReadSampleRange(const Analysis& a, const CommonSettings& common, SampleRange& out);
AnalysisTimeText MakeTimeText(const Analysis& a, const CommonSettings& common, const SampleRange& range);

// Returns true when the analysis ended without an error (decoder failures included).
bool RunSynchronous(Analysis& a);
bool RunAsynchronous(Analysis& a);
bool RunI2c(Analysis& a);

} // namespace seiran
