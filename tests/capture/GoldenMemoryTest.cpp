// The transfer against memory images written by hand (tests/data/memory): a module that answers
// exactly the image's words, and the page must end with exactly the samples or records the image
// file gives, after exactly the reads it lists.

#include "MemoryImageFile.h"
#include "SourceFolders.h"
#include "TransferTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace seiran;
using namespace seiran::transfertest;
using namespace seiran::memoryimage;

namespace {

class GoldenMemory : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenMemory, DecodesToTheSamplesWorkedOutByHand)
{
    std::string error;
    const ImageFile image = readImageFile(GetParam(), &error);
    ASSERT_EQ(error, "");

    TransferFixture f(image.deviceType, image.firmwareLevel);
    MemoryModule& m = f.install({.slot = image.slot, .channelCount = image.channelCount, .dataCount = image.dataCount,
                                 .compressed = image.compressed, .trimOne = image.trimOne, .trimBlock = image.trimBlock,
                                 .samplingEnable = image.samplingEnable, .edgeSampling = image.edgeSampling});
    std::array<int, 256> reads{};
    std::array<int, 256> commands{};
    for (const Step& step : image.steps) {
        if (!step.isRead) {
            ++commands[std::size_t(step.code)];
            continue;
        }
        ++reads[std::size_t(step.code)];
        switch (step.code) {
        case 0x30: m.headStatus.push_back(step.words.at(0)); break;
        case 0x31: m.entryWords.insert(m.entryWords.end(), step.words.begin(), step.words.end()); break;
        case 0x33: m.blockWords.insert(m.blockWords.end(), step.words.begin(), step.words.end()); break;
        case 0x38: m.pointer = {step.words.at(0), step.words.at(1)}; break;
        default: FAIL() << "no such memory read: " << step.code;
        }
    }
    m.endStatus = m.headStatus.empty() ? image.status : m.headStatus.back();

    f.transfer(image.status);

    // The host read what the image holds, no more and no less, and sent the commands it lists.
    for (int code : {0x30, 0x31, 0x33, 0x38}) {
        EXPECT_EQ(m.reads[std::size_t(code)], reads[std::size_t(code)]) << "reads of 0x" << std::hex << code;
    }
    EXPECT_EQ(m.commands[0x29], commands[0x29]);
    for (const Step& step : image.steps) {
        if (step.isRead) {
            EXPECT_EQ(m.readBytes[std::size_t(step.code)], step.bytes) << "bytes of a read of 0x" << std::hex << step.code;
        }
    }

    const PageState& p = f.page();
    ASSERT_TRUE(p.hasData);
    if (image.compressed) {
        ASSERT_EQ(p.recCount, image.recordCount);
        for (const Record& r : image.shown) {
            EXPECT_EQ(p.displayList.value(r.index), r.value) << "record " << r.index;
            EXPECT_EQ(p.displayList.runLength(r.index), r.length) << "record " << r.index;
            EXPECT_EQ(p.displayList.start(r.index), r.start) << "record " << r.index;
        }
        EXPECT_EQ(p.sampleCount, image.sampleCount);
        EXPECT_EQ(p.displayList.start(p.recCount), image.sampleCount);
        EXPECT_EQ(p.recTriggerSample, image.triggerSample);
        return;
    }
    int wrong = 0;
    for (int k = 0; k < image.dataCount && wrong < 8; ++k) {
        const std::uint64_t got = f.sampleWord(k, image.channelCount);
        if (got != image.sample(k)) {
            ADD_FAILURE() << "sample " << k << ": 0x" << std::hex << got << ", by hand 0x" << image.sample(k);
            ++wrong;
        }
    }
    EXPECT_EQ(p.triggerPosition, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, GoldenMemory, ::testing::ValuesIn(imageFiles()), imageName);

} // namespace
