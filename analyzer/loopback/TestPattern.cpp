#include "loopback/TestPattern.h"

#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "generator/GeneratorRun.h"
#include "loopback/TestSequence.h"

namespace seiran {

bool TestPatternLevel(int channel, int cell)
{
    if (channel == kTestMarkChannel)
        return cell == 0;
    // A multiplicative hash: fixed, and different on every channel, with edges of every length.
    const std::uint32_t x = std::uint32_t(cell) * 2654435761u ^ std::uint32_t(channel) * 2246822519u;
    return ((x >> 13) ^ (x >> 7)) & 1u;
}

void SetTestPattern(AnalyzerState& state, int page)
{
    PageState& p = state.pages[std::size_t(page)];
    const int cells = p.GenDataCount > 0 ? p.GenDataCount : p.dataCount;
    for (int c = 0; c < p.channelCount; ++c)
        for (int n = 0; n < cells; ++n)
            p.sampleBits.set(c, n, TestPatternLevel(c, n));
    p.runModeText = QStringLiteral("連続");
    SendGeneratorInterval(state, page);
    SendGeneratorDataCount(state, page);
    SendGeneratorTimes(state, page);
}

bool LoadTestPattern(AnalyzerState& state, int page, const QString& path)
{
    if (!OpenDataFile(state, page, path))
        return false;
    // The module learns the file's play-out settings before the generation starts.
    SendGeneratorInterval(state, page);
    SendGeneratorDataCount(state, page);
    SendGeneratorTimes(state, page);
    return true;
}

} // namespace seiran
