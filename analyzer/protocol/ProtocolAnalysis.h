#pragma once

#include "annotation/Annotations.h"
#include "protocol/DecodeSettings.h"
#include "protocol/Listing.h"

#include <QString>

namespace seiran {

class AnalyzerState;

// The protocol page's analysis as operations on the program state: "解析" decodes with the
// settings grid as it stands, "CLEAR" empties the result. The result lines of every run since the
// last clear are kept in the result document (state.protocolResult), in order.

inline const QString kClearQuestion = QStringLiteral("解析結果をクリアしますか？");

// The decoder settings of the grid: the global rows, the five rows of every part 1 .. PartCount
// (empty rows for a part without a section), and the definition's text for the part scripts.
DecodeSettings DecodeSettingsFromGrid(const AnalyzerState& state);

// "解析": decodes the page the grid names into the state's listing; the outcome is logged. True
// when the analysis ended with "解析が終わりました。". The units behind the new lines become the
// protocol page's annotation rows of the analysed page (its sigrok rows stay).
bool RunProtocolAnalysis(AnalyzerState& state);

// The analyzer page the grid's "ロジアナNo" names (from 0), or -1 when it names none.
int ProtocolAnalysisPage(const AnalyzerState& state);

// The units of an analysis as annotation rows, one a row name ("TX", "RX", "TX script", "I2C"),
// titled "definition: row", each unit in its line's colour on a light tint of it.
std::shared_ptr<AnnotationSet> ProtocolAnnotations(const std::vector<DecodedUnit>& units, const QString& definition);

// "CLEAR": asks "解析結果をクリアしますか？"; OK empties the listing. True when it was emptied.
bool ClearProtocolResult(AnalyzerState& state);

// A copy of the result lines with their colours as 0xRRGGBB, for the command line and tests.
ListingBuffer ProtocolListing(const AnalyzerState& state);

} // namespace seiran
