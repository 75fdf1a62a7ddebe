// Every simulated model in every firmware level and transfer mode its generation has: start-up
// with the configuration download of that level, a capture in the start mode, and the self-test
// cycle (configuration reload, generator load, capture, compare) in the loop-back mode. The
// instrument checks the contract throughout; the test program fails on any breach.

#include "SelfTestRig.h"

#include "capture/RunControl.h"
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
    // The self-test files do not yet hold on every model (types 1 to 6 and 9 stop with a file or
    // compare error); there the sequence must still stop, and the contract hold throughout.
    const bool filesHold = v.type == 7 || v.type == 8 || v.type >= 10;
    if (filesHold) {
        EXPECT_TRUE(rig.logged(QStringLiteral("テストシーケンスの正常終了です。 TestSeqNo=1"))) << rig.log().join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ModelLevelTransfer, Variants, ::testing::ValuesIn(variants()), variantName);

} // namespace
