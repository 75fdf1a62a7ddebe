// Every simulated model in every firmware level and transfer mode its generation has: start-up
// with the configuration download of that level, a capture in the start mode, and the self-test
// cycle (configuration reload, generator load, capture, compare) in the loop-back mode. The
// instrument checks the contract throughout; the test program fails on any breach.

#include "SelfTestRig.h"

#include "CommandCodes.h"
#include "SimGeneratorModule.h"
#include "capture/RunControl.h"
#include "generator/GeneratorRun.h"
#include "setup/HardwareModes.h"
#include "view/Pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace seiran;
using namespace seiran::looptest;

namespace {

struct Variant {
    int type;
    int level;
    bool alt;
};

std::string variantName(const ::testing::TestParamInfo<Variant>& info)
{
    return "Type" + std::to_string(info.param.type) + "Level" + std::to_string(info.param.level)
        + (info.param.alt ? "Alt" : "");
}

std::vector<Variant> variants()
{
    std::vector<Variant> out;
    // Type 3 has no hardware mode. Older instruments have no byte 9, so no alternative transfer.
    for (int type : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
        for (int level = 0; level <= 2; ++level)
            for (bool alt : {false, true})
                if (!alt || type > 9)
                    out.push_back({type, level, alt});
    return out;
}

class Variants : public ::testing::TestWithParam<Variant> {};

TEST_P(Variants, StartUpCaptureAndSelfTestCycleKeepTheContract)
{
    const Variant v = GetParam();
    RigOptions options = inMode(v.type, startMode(v.type));
    options.firmwareLevel = v.level;
    options.altTransfer = v.alt;
    {
        SelfTestRig rig(options);
        EXPECT_EQ(rig.state.device.FirmwareLevel(), v.level);
        EXPECT_EQ(rig.state.device.AltTransferMode, v.alt);
        EXPECT_EQ(rig.state.instrument.LoadedMode, startMode(v.type));
        StartCapture(rig.state, 0);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.page(0).running && !rig.page(0).stopRequested; }, 600 * 1000));
        EXPECT_TRUE(rig.page(0).hasData);
        EXPECT_TRUE(rig.logged(PageCaption(0) + QStringLiteral(" 測定が終わりました。"))) << rig.log().join(u'\n').toStdString();
    }

    options.mode = QStringLiteral("内部折返しテスト");
    SelfTestRig rig(options);
    ASSERT_EQ(rig.state.instrument.LoadedMode, options.mode);
    rig.sequence->setCycleCount(1);
    ASSERT_TRUE(rig.runSequence(4 * 8000));
    EXPECT_TRUE(rig.logged(QStringLiteral("テストシーケンスの正常終了です。 TestSeqNo=1"))) << rig.log().join(u'\n').toStdString();
}

// The modes beside the start mode whose analyzer pages are of another kind: other trims and channel
// counts, edge sampling, sampling enable, compressed records, user modules, the large generator.
std::vector<QString> otherPageKindModes(int type)
{
    switch (type) {
    case 6: return {QStringLiteral("100MHz 8ch 2Kbit")};
    case 9: return {QStringLiteral("66.6MHz 8ch 2Kbit")};
    case 7:
    case 8:
        return {QStringLiteral("100MHz 16ch 32Kbit"), QStringLiteral("ｸﾛｯｸ倍率x1 16ch 32Kbit"),
                QStringLiteral("信号発生 8ch 32Kbit")};
    case 10:
    case 12:
        return {QStringLiteral("圧縮 100MHz 16ch 256Kbit"), QStringLiteral("ｸﾛｯｸ倍率x2 16ch 32Kbit"),
                QStringLiteral("100MHz 32ch 32Kbit")};
    case 13:
        return {QStringLiteral("圧縮 100MHz 16ch 256Kbit"), QStringLiteral("ｸﾛｯｸ倍率x2 16ch 32Kbit"),
                QStringLiteral("100MHz 32ch 32Kbit"), QStringLiteral("信号発生 16ch 1Kbit")};
    case 11:
        return {QStringLiteral("圧縮 100MHz 16ch 256Kbit"), QStringLiteral("ｸﾛｯｸ倍率x2 16ch 32Kbit"),
                QStringLiteral("100MHz 32ch 32Kbit"), QStringLiteral("TK-C4_AX-9")};
    default: return {};
    }
}

// Every analyzer page with a module captures, and its page holds the capture.
void captureEveryPage(SelfTestRig& rig, const QString& mode)
{
    for (int p = 0; p < rig.state.instrument.AnalyzerPageCount; ++p) {
        SCOPED_TRACE(testing::Message() << mode.toStdString() << " page " << p);
        StartCapture(rig.state, p);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.page(p).running && !rig.page(p).stopRequested; }, 600 * 1000));
        EXPECT_TRUE(rig.page(p).hasData);
        EXPECT_TRUE(rig.logged(PageCaption(p) + QStringLiteral(" 測定が終わりました。"))) << rig.log().join(u'\n').toStdString();
        if (rig.state.instrument.module(rig.page(p).PageModule).ModuleCompressed) {
            EXPECT_GE(rig.page(p).recCount, 2);
        }
    }
}

// The load code of a generator page: 0xAB 16 cells at a time on built-in modules of newer
// instruments in the alternative transfer mode, 0xA6 packed words on large pages at firmware
// level 2, else 0xA2.
int expectedLoadCode(const Variant& v, const PageState& page)
{
    if (v.type >= 10)
        return v.alt && page.PageModule >= 8 ? cmd::kGenSixteenEntries : cmd::kGenPatternEntry;
    if (page.dataCount >= 32000)
        return v.level >= 2 ? cmd::kGenPackedWords : cmd::kGenPatternEntry;
    return cmd::kGenPatternEntry;
}

// Generator page p plays a pattern: it goes out in the load of the variant and arrives cell for
// cell.
void loadAndPlay(SelfTestRig& rig, const Variant& v, const QString& mode, int p = kFirstGeneratorPage)
{
    SCOPED_TRACE(testing::Message() << mode.toStdString() << " page " << p);
    ASSERT_GT(rig.state.instrument.GeneratorPageCount, p - kFirstGeneratorPage);
    PageState& page = rig.page(p);
    sim::SimGeneratorModule* generator = sim::simulatedGenerator(*rig.instrument, page.PageModule);
    ASSERT_NE(generator, nullptr);
    for (int c = 0; c < page.channelCount; ++c)
        for (int n = 0; n < page.dataCount; ++n)
            page.sampleBits.set(c, n, (n >> (c % 8) & 1) != ((n * 7 + c) % 5 == 0));
    StartGeneration(rig.state, p);
    ASSERT_TRUE(rig.clock.runUntil([&] { return !page.running && !page.stopRequested; }, 600 * 1000));
    EXPECT_TRUE(rig.logged(PageCaption(p) + QStringLiteral(" 信号発生が終わりました。"))) << rig.log().join(u'\n').toStdString();
    const int code = expectedLoadCode(v, page);
    EXPECT_GT(generator->loadCommands(code), 0) << "load code 0x" << std::hex << code;
    for (int other : {cmd::kGenPatternEntry, cmd::kGenSixteenEntries, cmd::kGenPackedWords}) {
        if (other != code) {
            EXPECT_EQ(generator->loadCommands(other), 0) << "load code 0x" << std::hex << other;
        }
    }
    ASSERT_GT(generator->loadedCells(), 0);
    const std::uint32_t mask = page.channelCount >= 32 ? ~0u : (1u << page.channelCount) - 1;
    for (int n = 0; n < generator->loadedCells(); ++n) {
        std::uint32_t word = 0;
        for (int c = 0; c < page.channelCount; ++c)
            word |= page.sampleBits.level(c, n) ? 1u << c : 0u;
        ASSERT_EQ(generator->pattern()[std::size_t(n)] & mask, word) << "cell " << n;
    }
}

TEST_P(Variants, EveryPageKindCapturesAndTheGeneratorLoads)
{
    const Variant v = GetParam();
    RigOptions options = inMode(v.type, startMode(v.type));
    options.firmwareLevel = v.level;
    options.altTransfer = v.alt;
    SelfTestRig rig(options);
    // Type 13 reads no generator in its start mode; its generator mode has one.
    if (rig.state.instrument.GeneratorPageCount > 0)
        loadAndPlay(rig, v, startMode(v.type));
    else
        EXPECT_EQ(v.type, 13);
    for (const QString& mode : otherPageKindModes(v.type)) {
        ASSERT_TRUE(rig.changeMode(mode)) << mode.toStdString();
        // The analyzer of "信号発生 16ch 1Kbit" listens to the generator (the loop-back wiring),
        // whose idle outputs never trigger it: that mode is here for its generator.
        if (mode != QStringLiteral("信号発生 16ch 1Kbit"))
            captureEveryPage(rig, mode);
        if (mode.startsWith(QStringLiteral("信号発生")))
            loadAndPlay(rig, v, mode);
        // The user generators of TK-C4_AX-9 load a cell at a time in either transfer mode.
        if (mode == QStringLiteral("TK-C4_AX-9")) {
            for (int p = kFirstGeneratorPage; p < kFirstGeneratorPage + rig.state.instrument.GeneratorPageCount; ++p)
                loadAndPlay(rig, v, mode, p);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModelLevelTransfer, Variants, ::testing::ValuesIn(variants()), variantName);

} // namespace
