/*
 * Runs a protocol analysis of a logic-analyzer page. AnalyzeProtocol checks the communication
 * type, then hands an Analysis to the synchronous, asynchronous or I2C decoder. The shared helpers
 * read the page number and channels, turn the start and end settings into a sample range, and
 * build an AnalysisTimeText that gives each decoded item its time. Each failed check logs a
 * message and returns false, so a caller stops at the first bad setting.
 */
#include "protocol/AnalyzeProtocol.h"

#include "MessageLog.h"
#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "protocol/DecodeCommon.h"
#include "view/Pages.h"
#include "view/TimeText.h"

namespace seiran {

DecodeEnvironment EnvironmentOf(AnalyzerState& state)
{
    DecodeEnvironment env;
    // Only the first kAnalyzerPageCount pages are exposed. The span and the lambdas refer to the
    // state itself, so the state must outlive the environment.
    env.pages = std::span<const PageState>(state.pages.data(), std::size_t(kAnalyzerPageCount));
    env.analyzerPageCount = state.instrument.AnalyzerPageCount;
    env.channelOrigin = state.settings.channelOrigin;
    env.deviceType = state.device.DeviceType;
    env.intervalText = [&state](int page) { return state.intervalText(page); };
    env.log = &state.log;
    // The analysis's questions come from the protocol page, in a box captioned as its CLEAR button.
    env.askOkCancel = [&state](const QString& q) {
        return state.frontEnd().askOkCancelCaptioned(QStringLiteral("CLEAR"), q);
    };
    return env;
}

// Any mode text other than the two matched here is taken as relative. The step is parsed from the
// interval text only once.
AnalysisTimeText::AnalysisTimeText(QString intervalText, QString mode, std::int64_t reference)
    : m_interval(std::move(intervalText))
    , m_step(ParseTimeText(m_interval))
    , m_mode(mode == u"絶対" ? Mode::Absolute : mode == u"なし" ? Mode::None : Mode::Relative)
    , m_reference(reference)
{
}

// Absolute mode gives the distance from the reference times the step. Relative mode gives the
// distance from the previous call's position, 0 on the first call, then remembers this one; calls
// must therefore come in sample order. For example, with step s, relative positions 100 then 250
// give 0 then 150 × s.
double AnalysisTimeText::advance(std::int64_t position)
{
    double time = 0;
    switch (m_mode) {
    case Mode::None:
        break;
    case Mode::Absolute:
        time = double(position - m_reference) * m_step;
        break;
    case Mode::Relative:
        if (m_hasPrevious)
            time = double(position - m_previous) * m_step;
        m_previous = position;
        m_hasPrevious = true;
        break;
    }
    return time;
}

QString AnalysisTimeText::text(double time) const
{
    if (m_mode == Mode::None)
        return {};
    // A trailing space separates the time from what follows. The μ sign is replaced by a plain u,
    // so μs comes out as us.
    QString text = FormatTimeText(m_interval, time) + u' ';
    if (const qsizetype mu = text.indexOf(u'μ'); mu >= 0)
        text[mu] = u'u';
    return text;
}

void Analysis::log(const QString& line) const
{
    if (env.log)
        env.log->AddMessage(line);
}

const ProtocolItem* Analysis::require(const QString& name) const
{
    const ProtocolItem* item = settings.find(name);
    if (!item)
        log(QStringLiteral("設定項目「") + name + QStringLiteral("」が見つかりません。"));
    return item;
}

bool ReadChannel(const Analysis& a, const CommonSettings& common, const QString& name, const ProtocolItem& item,
                 ChannelSetting& out)
{
    // The output is reset first, so an empty setting succeeds with channel 0, meaning no channel.
    // The shown text is kept in every case.
    out = {};
    out.shown = item.setting;
    if (item.setting.isEmpty())
        return true;
    const int origin = a.env.channelOrigin;
    const int count = common.page->channelCount;
    bool ok = false;
    const int v = item.setting.toInt(&ok);
    if (!ok || v < origin || v > origin + count - 1) {
        a.log(name + QStringLiteral("の範囲は、") + QString::number(origin) + QStringLiteral("～")
              + QString::number(origin + count - 1) + QStringLiteral("です。"));
        return false;
    }
    // The result is counted from 1 whatever the origin. For example, with origin 0 and 16
    // channels, settings 0..15 become channels 1..16.
    out.channel = v - origin + 1;
    return true;
}

bool ReadCommonSettings(const Analysis& a, bool i2c, CommonSettings& out)
{
    const ProtocolItem* pageItem = a.require(QStringLiteral("ロジアナNo"));
    if (!pageItem)
        return false;
    // The limit is the smaller of the analyzer page count and the span size, so the index stays
    // inside the span.
    const int count = std::min<int>(a.env.analyzerPageCount, int(a.env.pages.size()));
    const int number = pageItem->setting.toInt(); // 0 when not a number
    if (number < 1 || number > count) {
        a.log(QStringLiteral("ロジアナNoの範囲は、1～") + QString::number(a.env.analyzerPageCount)
              + QStringLiteral("です。"));
        return false;
    }
    out.pageIndex = number - 1;
    out.page = &a.env.pages[std::size_t(out.pageIndex)];
    if (!i2c) {
        const ProtocolItem* tx = a.require(QStringLiteral("送信CH"));
        if (!tx)
            return false;
        const ProtocolItem* rx = a.require(QStringLiteral("受信CH"));
        if (!rx)
            return false;
        // Both channels are range-checked before the both-blank test, so a bad number in either is
        // reported first. One blank channel is allowed.
        if (!ReadChannel(a, out, QStringLiteral("送信CH"), *tx, out.tx)
            || !ReadChannel(a, out, QStringLiteral("受信CH"), *rx, out.rx))
            return false;
        if (out.tx.channel == 0 && out.rx.channel == 0) {
            a.log(QStringLiteral("送信CHおよび受信CHが両方とも空白です。"));
            return false;
        }
    } else {
        const ProtocolItem* sda = a.require(QStringLiteral("SDA CH"));
        if (!sda || !ReadChannel(a, out, QStringLiteral("SDA CH"), *sda, out.sda))
            return false;
        if (out.sda.channel == 0) {
            a.log(QStringLiteral("SDA CHが空白です。"));
            return false;
        }
    }
    out.startPoint = a.require(QStringLiteral("解析開始点"));
    if (!out.startPoint)
        return false;
    out.endPoint = a.require(QStringLiteral("解析終了点"));
    if (!out.endPoint)
        return false;
    out.timeDisplay = a.require(QStringLiteral("時間表示"));
    // The start and end items are only checked for presence here; ReadSampleRange reads their
    // values later.
    return out.timeDisplay != nullptr;
}

namespace {

// The cursor a range setting names ("カーソルA" .. "カーソルD"); nullopt for the data's own end.
std::optional<std::int32_t> cursorOf(const PageState& page, const QString& setting)
{
    if (setting == u"カーソルA")
        return page.cursorA;
    if (setting == u"カーソルB")
        return page.cursorB;
    if (setting == u"カーソルC")
        return page.cursorC;
    if (setting == u"カーソルD")
        return page.cursorD;
    return std::nullopt;
}

} // namespace

bool ReadSampleRange(const Analysis& a, const CommonSettings& common, SampleRange& out)
{
    const PageState& page = *common.page;
    // Bit-plane positions count from 1, record-list positions from 0; the checks use them as
    // they are, the decoders take sample indices counted from 0.
    const bool planes = !page.compressed;
    const std::int64_t base = planes ? 1 : 0;
    // Bit-plane pages clamp dataCount to 0..kMaxSamples. Record pages use their sample count as it
    // is.
    const std::int64_t total = planes ? std::clamp(page.dataCount, 0, kMaxSamples) : page.sampleCount;
    const auto startCursor = cursorOf(page, common.startPoint->setting);
    const std::int64_t start = startCursor ? std::int64_t(*startCursor) + base : base;
    if (start >= total) {
        a.log(QStringLiteral("解析開始点が右端にあるため解析できません。"));
        return false;
    }
    const auto endCursor = cursorOf(page, common.endPoint->setting);
    // Without an end cursor, the end is the last position in that page's own counting: total for
    // bit planes, total − 1 for records.
    const std::int64_t end = endCursor ? std::int64_t(*endCursor) + base : (planes ? total : total - 1);
    if (end == 0) {
        a.log(QStringLiteral("解析終了点が左端にあるため解析できません。"));
        return false;
    }
    if (end < start) {
        a.log(QStringLiteral("解析終了点が解析開始点より左端にあるため解析できません。"));
        return false;
    }
    // For asynchronous types, the end must lie at least 200 positions past the start. For example,
    // start 1 needs an end of 201 or more.
    if (a.type.contains(u"非同期") && end - 200 < start) {
        a.log(QStringLiteral("解析終了点を解析開始点+200クロックの位置より右にしてください。"));
        return false;
    }
    // Positions become 0-based indices, clamped into 0..total − 1. For example, a 1000-sample
    // bit-plane page with no cursors gives first 0 and last 999.
    out.first = std::int32_t(std::max<std::int64_t>(start - base, 0));
    out.last = std::int32_t(std::min<std::int64_t>(end - base, total - 1));
    // The reference is the trigger position, which absolute time display measures from.
    out.reference = planes ? page.triggerPosition : page.recTriggerSample;
    out.total = std::int32_t(total);
    return true;
}

AnalysisTimeText MakeTimeText(const Analysis& a, const CommonSettings& common, const SampleRange& range)
{
    // Without an interval callback, an empty interval text is passed.
    return AnalysisTimeText(a.env.intervalText ? a.env.intervalText(common.pageIndex) : QString(),
                            common.timeDisplay->setting, range.reference);
}

bool AnalyzeProtocol(const DecodeEnvironment& env, const DecodeSettings& settings, ListingSink& sink,
                     DecodeWorkspace& workspace)
{
    Analysis a{env, settings, sink, workspace, {}};
    const ProtocolItem* type = a.require(QStringLiteral("通信方式"));
    if (!type)
        return false;
    a.type = type->setting;
    const bool sync = a.type == u"同期シリアル(Bit単位)";
    const bool async = a.type == u"非同期シリアル";
    const bool i2c = a.type == u"I2C";
    if (!sync && !async && !i2c) {
        a.log(QStringLiteral("通信方式は、同期シリアル(Bit単位)、非同期シリアルまたはI2Cです。"));
        return false;
    }
    // A blank line separates this listing from text already in the sink.
    if (sink.hasText())
        sink.addLine(QString(), kLineBlack);
    // Only the decoder for the type checked above runs, and the done or failed message is logged
    // either way.
    const bool ok = sync ? RunSynchronous(a) : async ? RunAsynchronous(a) : RunI2c(a);
    a.log(ok ? kAnalysisDone : kAnalysisFailed);
    return ok;
}

} // namespace seiran
