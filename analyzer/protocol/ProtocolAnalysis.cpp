#include "protocol/ProtocolAnalysis.h"

#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "protocol/AnalyzeProtocol.h"
#include "protocol/ProtocolPage.h"
#include "protocol/ResultDocument.h"

#include <algorithm>

namespace seiran {

DecodeSettings DecodeSettingsFromGrid(const AnalyzerState& state)
{
    const ProtocolSettings grid = ReadProtocolSettings(state);
    DecodeSettings settings;
    settings.globalItems = grid.globals;
    settings.partCount = std::clamp(grid.partCount, 0, kMaxParts);
    // The decoders find part k's rows at 5(k - 1); a part without a section keeps empty settings
    // under its grid names, so its checks report the part by name.
    for (int k = 1; k <= settings.partCount; ++k) {
        const auto part = std::find_if(grid.parts.begin(), grid.parts.end(),
                                       [k](const ProtocolPartItems& p) { return p.part == k; });
        if (part == grid.parts.end()) {
            for (int i = 0; i < kPartItemCount; ++i)
                settings.partItems.push_back({PartRowName(k, i), {}, {}});
            continue;
        }
        settings.partItems.insert(settings.partItems.end(),
                                  {part->length, part->txMask, part->txDisplay, part->rxMask, part->rxDisplay});
    }
    settings.protocolText = state.protocol.ProtocolText;
    return settings;
}

namespace {

// The decoders write straight into the result document that the pane shows and the protocol data
// file saves: one append a line, colours as the document keeps them.
class DocumentSink final : public ListingSink {
public:
    explicit DocumentSink(ResultDocument& document) : m_document(document) {}
    bool hasText() const override { return m_document.lineCount() > 0; }
    void addLine(QString text, std::uint32_t colour) override
    {
        m_document.appendLine(std::move(text), Rgb{std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
    }

private:
    ResultDocument& m_document;
};

} // namespace

bool RunProtocolAnalysis(AnalyzerState& state)
{
    ProtocolState& p = state.protocol;
    DecodeEnvironment env = EnvironmentOf(state);
    // The grid shows its channel items in the origin it was loaded with; the checks and their
    // messages use that origin, so a later change of the display origin cannot shift a channel.
    env.channelOrigin = p.gridOrigin;
    DocumentSink sink(state.protocolResult);
    return AnalyzeProtocol(env, DecodeSettingsFromGrid(state), sink, p.workspace);
}

bool ClearProtocolResult(AnalyzerState& state)
{
    if (!state.frontEnd().askOkCancelCaptioned(QStringLiteral("CLEAR"), kClearQuestion))
        return false;
    state.protocolResult.clear();
    return true;
}

ListingBuffer ProtocolListing(const AnalyzerState& state)
{
    ListingBuffer listing;
    listing.lines.reserve(std::size_t(state.protocolResult.lineCount()));
    for (const ResultLine& line : state.protocolResult.lines())
        listing.lines.push_back({line.text, std::uint32_t(line.colour.r) << 16 | std::uint32_t(line.colour.g) << 8 | line.colour.b});
    return listing;
}

} // namespace seiran
