#pragma once

// A state object whose generator page 4 is served by a built-in generator module, without an
// instrument: enough for the editing, the controls and the drawing of the page.

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "core/AnalyzerState.h"
#include "view/PageState.h"

#include <QStringList>

namespace seiran::gentest {

inline constexpr int kPage = 4;
inline constexpr int kSlot = 9;

struct EditRig {
    explicit EditRig(int channels = 16, int depth = 256, bool rangeMode = false)
        : state(clock, frontEnd, QString())
    {
        setUpPage(kPage, kSlot, channels, depth, rangeMode);
    }

    void setUpPage(int page, int slot, int channels, int depth, bool rangeMode = false)
    {
        ModuleInfo& m = state.instrument.modules[std::size_t(slot)];
        m.function = ModuleFunction::Generator;
        m.ModuleRangeMode = rangeMode;
        PageSetup setup;
        setup.page = page;
        setup.module = &m;
        setup.PageModule = slot;
        setup.channelCount = channels;
        setup.dataCount = depth;
        setup.clockPeriod = state.instrument.GeneratorClockPeriod();
        SetPageToDefaults(state.pages[std::size_t(page)], setup);
    }

    PageState& page(int p = kPage) { return state.pages[std::size_t(p)]; }

    // The levels of cells 1 … n of a channel as a string of 0 and 1.
    QString levels(int channel, int cells, int p = kPage)
    {
        QString s;
        for (int n = 1; n <= cells; ++n)
            s += page(p).sampleBits.level(channel - 1, n - 1) ? u'1' : u'0';
        return s;
    }
    QString marks(int channel, int cells, int p = kPage)
    {
        QString s;
        for (int n = 1; n <= cells; ++n)
            s += page(p).cellSelection.marked(channel, n) ? u'1' : u'0';
        return s;
    }
    void setLevels(int channel, const QString& bits, int p = kPage)
    {
        for (int n = 1; n <= bits.size(); ++n)
            page(p).sampleBits.set(channel - 1, n - 1, bits[n - 1] == u'1');
    }
    void setMarks(int channel, const QString& bits, int p = kPage)
    {
        for (int n = 1; n <= bits.size(); ++n)
            page(p).cellSelection.set(channel, n, bits[n - 1] == u'1');
    }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    AnalyzerState state;
};

} // namespace seiran::gentest
