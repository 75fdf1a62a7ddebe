/*
 * Resets a page's whole state for the module serving it, copies samples to the reference, and sets
 * the "no capture yet" record lists. SetPageToDefaults runs its helpers in an order that later
 * steps depend on. Setup defaults come first because the display defaults read triggerPosition and
 * the generator texts read intervalIndex. Storage is reserved before the record lists are written,
 * because SetQuietRecordLists writes to a list only when it is already allocated or gets records.
 * Fields that belong to other page kinds are still reset, so every page starts from the same
 * values.
 */
#include "view/PageState.h"

#include "output/CopySettings.h"

#include "view/PageLists.h"
#include "view/PageTime.h"
#include "view/Pages.h"
#include "view/TimeText.h"

#include <algorithm>

namespace seiran {

namespace {

// Samples of the instrument memory a compressed module does not deliver with ModuleTrimBlock.
constexpr int kTrimBlockRecords = 128;

// Index 3 is {1, 2, 5}[0] × 10^1 = 10 clock periods, so 100 nS with a 10 nS clock.
constexpr int kDefaultGeneratorInterval = 3; // "100nS" with a 10 nS clock

struct TriggerDefaults {
    const char* position;
    const char* channel0;
    const char* rowName0; // nullptr: the ordinary row name
};

// By module kind: sampling-enable, edge-sampling, any other.
constexpr TriggerDefaults kSamplingEnableTrigger{"", "H", "Sampling Enable"};
constexpr TriggerDefaults kEdgeSamplingTrigger{"", "Rise", "Edge Sampling"};
constexpr TriggerDefaults kPlainTrigger{"左", "Rise", nullptr};

// Sampling-enable is tested first, so a module with both flags gets its defaults. A null module
// gets the plain defaults.
const TriggerDefaults& triggerDefaultsFor(const ModuleInfo* module)
{
    if (module && module->ModuleSamplingEnable)
        return kSamplingEnableTrigger;
    if (module && module->ModuleEdgeSampling)
        return kEdgeSamplingTrigger;
    return kPlainTrigger;
}

void setSetupDefaults(PageState& page, const PageSetup& setup, const TriggerDefaults& trigger)
{
    page.PageModule = setup.PageModule;
    // Only analyzer pages can be compressed; a generator page keeps bit planes even when its
    // module is compressed.
    page.compressed = IsAnalyzerPage(setup.page) && setup.module && setup.module->ModuleCompressed;
    page.channelCount = setup.channelCount;
    page.dataCount = setup.dataCount;
    page.intervalIndex = IsGeneratorPage(setup.page) ? kDefaultGeneratorInterval : 0;
    page.runModeText = IsAnalyzerPage(setup.page) ? QStringLiteral("シングル")
                       : IsGeneratorPage(setup.page) ? QStringLiteral("1回")
                                                     : QString();
    page.samplingEdgeText = QStringLiteral("立上り位置の");
    // Every condition becomes "-", then [0] takes the position and [1] takes channel 0's
    // condition.
    page.triggerText.fill(QStringLiteral("-"));
    page.triggerText[0] = QString::fromUtf8(trigger.position);
    page.triggerText[1] = QString::fromUtf8(trigger.channel0);
    page.triggerPosition = 0;
    page.runStartWord = 0;
    page.repeatCount = 0;
    page.running = false;
    page.stopRequested = false;
    page.hasData = false;
    page.hasCompareResult = false;
}

void setRowDefaults(PageState& page, const PageSetup& setup, const TriggerDefaults& trigger)
{
    page.rowCount = setup.channelCount;
    for (int r = 0; r < kMaxRows; ++r) {
        const bool inUse = r < setup.channelCount;
        // All 64 rows get names, used or not. With origin 1, row 0 is "CH1".
        page.signalName[std::size_t(r)] = QStringLiteral("CH%1").arg(r + setup.channelOrigin);
        page.rowChannelCount[std::size_t(r)] = inUse ? 1 : 0;
        page.rowRadix[std::size_t(r)] = inUse ? QStringLiteral("HEX") : QString();
    }
    if (trigger.rowName0)
        page.signalName[0] = QString::fromUtf8(trigger.rowName0);
    page.channelSelected.fill(false);
    page.channelSelected[0] = true;

    page.analogCount = 0;
    page.analogMvPerDigitText.fill(QStringLiteral("1"));
    page.analogMinimumText.fill(QStringLiteral("0"));
    // 1000 µV per digit matches the "1" mV text set just above.
    page.analogMicroVoltsPerDigit.fill(1000.0f);
    page.analogMinimumMicroVolts.fill(0.0f);
    page.analogVZoom.fill(1);
    page.analogVOffset.fill(0);
}

void setDisplayDefaults(PageState& page, const PageSetup& setup)
{
    page.zoomFactor = 1.0;
    page.previousZoomFactor = 1.0;
    page.zoomCode = 256;
    page.previousZoomCode = 256;
    page.scrollPosition = 0;
    page.scrollMax = 0;
    page.firstRow = 0;
    page.rowScrollMax = 0;
    page.centreSample = 0;
    // triggerPosition was just set to 0 in setSetupDefaults, so the cursors land at 0, 100, 300
    // and 400.
    page.cursorA = page.triggerPosition;
    page.cursorB = page.cursorA + 100;
    page.cursorC = page.cursorA + 300;
    page.cursorD = page.cursorA + 400;
    page.voltCursor1 = 255;
    page.voltCursor2 = 0;
    page.voltCursor3 = 255;
    page.voltCursor4 = 0;
    page.atobMode = QStringLiteral("AtoB");
    page.atobText.clear();
    page.stateCursorName = QStringLiteral("A");
    page.stateMode = QStringLiteral("HEX");
    // Example: 16 channels shown from 1 give MSB 16 and LSB 1.
    page.stateMsb = setup.channelCount - 1 + setup.channelOrigin;
    page.stateLsb = setup.channelOrigin;
}

void setGeneratorDefaults(PageState& page, const PageSetup& setup)
{
    // Resets every generator field, the cell selection included, on every page kind; pages other
    // than generator pages keep these zero values.
    static_cast<GeneratorPageFields&>(page) = GeneratorPageFields{};
    if (!IsGeneratorPage(setup.page))
        return;
    const QString interval = IntervalText(setup.clockPeriod, page.intervalIndex);
    page.GenDataCount = setup.dataCount;
    // The played length is the interval's value times GenDataCount, written in the interval's
    // unit. GenEndText takes the number part of that text.
    page.GenTimeText = FormatTimeText(interval, ParseTimeText(interval) * page.GenDataCount);
    page.GenSelectTimeText = FormatTimeText(interval, 0);
    page.GenStartText = QStringLiteral("0");
    page.GenStartCell = 0;
    page.GenEndText = TimeNumberText(page.GenTimeText);
    page.GenEndCell = setup.dataCount - 1;
}

// Allocates what the module's sample form uses; the other form is allocated on its first write.
void reserveStorage(PageState& page, const PageSetup& setup)
{
    // Without a module nothing is allocated, and the page's storage stays as it was.
    if (!setup.module)
        return;
    if (IsGeneratorPage(setup.page)) {
        page.sampleBits.allocate();
    } else if (IsAnalyzerPage(setup.page) && page.compressed) {
        page.displayList.allocate();
        page.measuredList.allocate();
        page.referenceList.allocate();
    } else if (IsAnalyzerPage(setup.page)) {
        page.sampleBits.allocate();
        page.referenceBits.allocate();
        page.compareErrorBits.allocate();
    }
}

void setRecordListDefaults(PageState& page, const PageSetup& setup)
{
    page.referenceList.clear();
    page.refRecCount = 0;
    page.refSampleCount = 0;
    page.refTriggerSample = 0;
    if (page.compressed) {
        // setup.module is not null here, because compressed is set only when a module exists.
        // Example: dataCount 4096 with ModuleTrimBlock gives a display list of 3968 samples and a
        // measured list of 4096.
        const int trim = setup.module->ModuleTrimBlock ? kTrimBlockRecords : 0;
        SetQuietRecordLists(page, setup.dataCount - trim, setup.dataCount);
    } else {
        // On bit-plane pages both counts are zero, so unallocated lists stay unallocated.
        SetQuietRecordLists(page, 0, 0);
    }
}

void setQuietList(RecordList& list, int count)
{
    // Count one-sample all-L records, then the end entry after them, at sample count.
    for (int i = 0; i < count; ++i)
        list.set(i, 0, 1, i);
    list.setEnd(count, count);
}

} // namespace

std::size_t PageState::storageBytes() const
{
    return sampleBits.allocatedBytes() + referenceBits.allocatedBytes() + compareErrorBits.allocatedBytes()
           + displayList.allocatedBytes() + measuredList.allocatedBytes() + referenceList.allocatedBytes();
}

void SetPageToDefaults(PageState& page, const PageSetup& setup)
{
    const TriggerDefaults& trigger = triggerDefaultsFor(setup.module);
    setSetupDefaults(page, setup, trigger);
    setRowDefaults(page, setup, trigger);
    setDisplayDefaults(page, setup);
    ResetCopySettings(page);
    setGeneratorDefaults(page, setup);
    // Storage comes before ClearPagePlanes and the record lists, so both act on the buffers the
    // module uses.
    reserveStorage(page, setup);
    ClearPagePlanes(page);
    setRecordListDefaults(page, setup);
    // Only analyzer pages with a module get a measured time, worked out from the interval of
    // intervalIndex.
    if (IsAnalyzerPage(setup.page) && setup.module)
        MeasureTime(page, IntervalText(setup.clockPeriod, page.intervalIndex));
    else
        page.measureTimeText.clear();
}

void CopySamplesToReference(PageState& page)
{
    if (page.compressed) {
        page.referenceList.copyFrom(page.displayList, page.recCount);
        // The count is limited to the reference list's capacity, which may be smaller than the
        // display list's.
        page.refRecCount = std::clamp(page.recCount, 0, page.referenceList.capacity());
        // A display list longer than the reference list (the compare view) is cut at its capacity.
        page.refSampleCount = page.refRecCount < page.recCount ? page.referenceList.start(page.refRecCount)
                                                               : page.sampleCount;
        page.refTriggerSample = page.recTriggerSample;
        return;
    }
    // Only the bits are copied here; the ref counters are used by compressed pages alone.
    page.referenceBits.copyFrom(page.sampleBits, page.channelCount, page.dataCount);
}

void ClearPagePlanes(PageState& page)
{
    page.sampleBits.clear();
    page.referenceBits.clear();
    page.compareErrorBits.clear();
}

void SetQuietRecordLists(PageState& page, int displaySamples, int measuredSamples)
{
    // Example: a display request of 5000 with a capacity of 4096 gives 4096 records.
    const int display = std::clamp(displaySamples, 0, page.displayList.capacity());
    const int measured = std::clamp(measuredSamples, 0, page.measuredList.capacity());
    // A list that is unallocated and gets no records is left alone, so an unused sample form is
    // not allocated here.
    if (display > 0 || page.displayList.allocated())
        setQuietList(page.displayList, display);
    if (measured > 0 || page.measuredList.allocated())
        setQuietList(page.measuredList, measured);
    // Each record holds one sample, so the record and sample counts are equal.
    page.recCount = display;
    page.sampleCount = display;
    page.recTriggerSample = 0;
    page.measRecCount = measured;
    page.measSampleCount = measured;
    page.measTriggerSample = 0;
}

} // namespace seiran
