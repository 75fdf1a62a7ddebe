/*
 * Compares the self-test capture of an analyzer page with its loaded reference and logs the first
 * difference. CompareTestCapture picks the record-list comparison for pages whose module is
 * compressed, and the bit-plane comparison otherwise. The bit-plane path scans every channel to
 * rewrite the page's compare-error planes before reporting the earliest mismatch. The record path
 * stops at its first mismatch. Both turn a position into a time through the page's interval text
 * and return false when anything differed.
 */
#include "loopback/TestCompare.h"

#include "core/AnalyzerState.h"
#include "view/TimeText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace seiran {

namespace {

// The low 16 bits as four upper-case hex digits: 0x1ABCD shows as ABCD.
QString hex4(std::uint64_t value)
{
    return QStringLiteral("%1").arg(unsigned(value & 0xFFFFu), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool CompareTestPlanes(AnalyzerState& state, int page)
{
    PageState& p = state.pages[std::size_t(page)];
    // At most 32000 samples and never more than the page holds. Zero samples means zero words and
    // a true result.
    const int samples = std::clamp(std::min(kTestCompareSamples, p.dataCount), 0, kMaxSamples);
    // Rounded up: 100 samples need 2 words.
    const int words = (samples + 63) / 64;
    const BitPlanes& measured = p.sampleBits;
    const BitPlanes& reference = p.referenceBits;
    int firstSample = samples;
    int firstChannel = -1;
    // Whole words of one channel at a time; the first difference is the earliest sample, and at
    // that sample the lowest channel.
    for (int c = 0; c < p.channelCount; ++c) {
        const BitPlanes::ConstChannelWords a = measured.words(c);
        const BitPlanes::ConstChannelWords b = reference.words(c);
        const BitPlanes::ChannelWords errors = p.compareErrorBits.words(c);
        for (int w = 0; w < words; ++w) {
            const int left = samples - 64 * w;
            // The left >= 64 case avoids shifting by 64, which is undefined. With 100 samples, the
            // second word has left = 36 and keeps its low 36 bits.
            const std::uint64_t mask = left >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << left) - 1;
            const std::uint64_t diff = (a[std::size_t(w)] ^ b[std::size_t(w)]) & mask;
            // Error bits beyond the compared samples keep their earlier values.
            errors[std::size_t(w)] = (errors[std::size_t(w)] & ~mask) | diff;
            if (diff == 0)
                continue;
            // The lowest set bit is the earliest differing sample in this word. The strict < keeps
            // the lower channel on ties, since channels are scanned upward.
            const int at = 64 * w + std::countr_zero(diff);
            if (at < firstSample) {
                firstSample = at;
                firstChannel = c;
            }
        }
    }
    if (firstChannel < 0)
        return true;
    const QString entry = state.intervalText(page);
    const double interval = ParseTimeText(entry);
    // The time is relative to the trigger: sample 150 with the trigger at 100 gives 50 times the
    // parsed interval, passed to FormatTimeText with the interval text.
    state.log.AddMessage(QStringLiteral("波形比較エラー 時刻=")
                         + FormatTimeText(entry, double(firstSample - p.triggerPosition) * interval)
                         + QStringLiteral(" CH=") + QString::number(firstChannel + 1));
    return false;
}

bool CompareTestRecords(AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    const RecordListView measured = p.displayRecords();
    const RecordListView reference = p.referenceRecords();
    // Runs over the longer list so that extra records on either side count as differences, still
    // capped at 32000.
    const int count = std::min(kTestCompareSamples, std::max(measured.count(), reference.count()));
    for (int i = 0; i < count; ++i) {
        // Past the end of a list there is no record: value 0 and run 0, which differs from any
        // record the other list has there.
        const bool inMeasured = i < measured.count();
        const bool inReference = i < reference.count();
        const std::uint64_t value = inMeasured ? measured.value(i) : 0;
        const std::uint64_t refValue = inReference ? reference.value(i) : 0;
        const std::int32_t run = inMeasured ? measured.runLength(i) : 0;
        const std::int32_t refRun = inReference ? reference.runLength(i) : 0;
        // The presence check catches a missing record even when the other list holds value 0 and
        // run 0 there.
        if (value == refValue && run == refRun && inMeasured == inReference)
            continue;
        const QString entry = state.intervalText(page);
        const double interval = ParseTimeText(entry);
        // The time comes from whichever list has a record at i.
        const std::int64_t relTime = inMeasured ? measured.relTime(i) : reference.relTime(i);
        state.log.AddMessage(QStringLiteral("波形比較エラー 時刻=") + FormatTimeText(entry, double(relTime) * interval));
        state.log.AddMessage(QStringLiteral("DataArrayC=") + hex4(value) + QStringLiteral(" RefDataArrayC=") + hex4(refValue)
                             + QStringLiteral(" RunLen=") + QString::number(run) + QStringLiteral(" RefRunLen=")
                             + QString::number(refRun));
        state.log.AddMessage(QStringLiteral("TrgPos=") + QString::number(p.recTriggerSample) + QStringLiteral(" RefTrgPos=")
                             + QString::number(p.refTriggerSample));
        return false;
    }
    return true;
}

bool CompareTestCapture(AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    // The flag of the page's module, not of the page itself, decides which comparison runs.
    if (state.instrument.module(p.PageModule).ModuleCompressed)
        return CompareTestRecords(state, page);
    return CompareTestPlanes(state, page);
}

} // namespace seiran
