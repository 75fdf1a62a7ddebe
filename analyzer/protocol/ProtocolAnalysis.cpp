#include "protocol/ProtocolAnalysis.h"

#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "protocol/AnalyzeProtocol.h"
#include "protocol/ProtocolPage.h"
#include "protocol/ResultDocument.h"
#include "render/Navigation.h"
#include "view/PageLists.h"
#include "view/Pages.h"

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
    void addUnit(DecodedUnit unit) override { units.push_back(std::move(unit)); }

    std::vector<DecodedUnit> units;

private:
    ResultDocument& m_document;
};

Rgb rgbOf(std::uint32_t colour)
{
    return {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)};
}

} // namespace

std::shared_ptr<AnnotationSet> ProtocolAnnotations(const std::vector<DecodedUnit>& units, const QString& definition)
{
    auto set = std::make_shared<AnnotationSet>();
    for (const DecodedUnit& u : units) {
        auto row = std::find_if(set->rows.begin(), set->rows.end(),
                                [&](const AnnotationRow& r) { return r.title.endsWith(QStringLiteral(": ") + u.row); });
        if (row == set->rows.end()) {
            AnnotationRow fresh;
            fresh.decoder = definition;
            fresh.title = definition + QStringLiteral(": ") + u.row;
            fresh.protocolPage = true;
            set->rows.push_back(std::move(fresh));
            row = set->rows.end() - 1;
        }
        auto kind = std::find(row->classNames.begin(), row->classNames.end(), u.className);
        if (kind == row->classNames.end())
            kind = row->classNames.insert(kind, u.className);
        Annotation a;
        a.first = u.first;
        a.last = u.last;
        a.kind = int(kind - row->classNames.begin());
        a.text = u.text;
        a.textColour = rgbOf(u.colour);
        a.colour = AnnotationTint(a.textColour);
        row->add(std::move(a));
    }
    // TX before RX, each direction's scripts under it, as the listing prints them.
    const auto rank = [](const AnnotationRow& r) {
        return (r.title.contains(QStringLiteral(": RX")) ? 2 : 0) + (r.title.endsWith(QStringLiteral(" script")) ? 1 : 0);
    };
    std::stable_sort(set->rows.begin(), set->rows.end(),
                     [&](const AnnotationRow& a, const AnnotationRow& b) { return rank(a) < rank(b); });
    set->finish();
    return set;
}

int ProtocolAnalysisPage(const AnalyzerState& state)
{
    const DecodeSettings settings = DecodeSettingsFromGrid(state);
    const ProtocolItem* item = settings.find(QStringLiteral("ロジアナNo"));
    const int page = item ? item->setting.toInt() - 1 : -1;
    return page >= 0 && page < std::min(state.instrument.AnalyzerPageCount, kAnalyzerPageCount) ? page : -1;
}

bool RunProtocolAnalysis(AnalyzerState& state)
{
    ProtocolState& p = state.protocol;
    DecodeEnvironment env = EnvironmentOf(state);
    // The grid shows its channel items in the origin it was loaded with; the checks and their
    // messages use that origin, so a later change of the display origin cannot shift a channel.
    env.channelOrigin = p.gridOrigin;
    DocumentSink sink(state.protocolResult);
    const DecodeSettings settings = DecodeSettingsFromGrid(state);
    const bool ok = AnalyzeProtocol(env, settings, sink, p.workspace);
    // The analysed page draws the units of the listing's new lines in its annotation rows, in
    // place of those of the analysis before; an analysis refused before decoding leaves them.
    const int page = ProtocolAnalysisPage(state);
    if (page >= 0 && (ok || !sink.units.empty())) {
        PageState& analysed = state.pages[std::size_t(page)];
        std::shared_ptr<AnnotationSet> units = ProtocolAnnotations(sink.units, p.ProtocolFileName);
        units->sampleTotal = ScrollableSamples(analysed);
        units->intervalNs = IntervalNanoseconds(state.pageClockPeriod(page), analysed.intervalIndex);
        analysed.annotations = MergeAnnotations(analysed.annotations, units, true);
        state.frontEnd().requestRedraw(page);
    }
    return ok;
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
