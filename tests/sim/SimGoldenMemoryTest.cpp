// The simulated instrument against memory images written by hand (tests/data/memory): given the
// capture an image holds, it must answer the host's transfer with exactly the image's words.
// Bit-plane modules capture the image's inputs on the simulated clock and are read over the wire;
// compressed modules lay out the records the image says were written.

#include "CaptureHost.h"
#include "MemoryImageFile.h"
#include "SourceFolders.h"
#include "SimulatedInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace seiran;
using namespace seiran::sim;
using namespace seiran::sim::wire;
using namespace seiran::memoryimage;

namespace {

constexpr int kPeriodNs = 10; // the module clock of these captures, interval code 0x80

// The image's inputs from `startNs` on, one sample a period; all low before and after.
class ImageInputs final : public SignalSource {
public:
    ImageInputs(const ImageFile& image, std::int64_t startNs) : m_image(image), m_start(startNs) {}
    std::uint64_t levels(std::int64_t t) const override
    {
        if (t < m_start)
            return 0;
        return m_image.input((t - m_start) / kPeriodNs);
    }

private:
    const ImageFile& m_image;
    std::int64_t m_start;
};

ModuleDescriptor descriptorOf(const ImageFile& image)
{
    unsigned flags = 0;
    flags |= image.trimOne ? kTrimOne : 0u;
    flags |= image.trimBlock ? kTrimBlock : 0u;
    flags |= image.samplingEnable ? kSamplingEnable : 0u;
    flags |= image.edgeSampling ? kEdgeSampling : 0u;
    flags |= image.compressed ? kCompressed : 0u;
    return ModuleDescriptor{ModuleFunction::Analyzer, image.channelCode(), image.depthCode, flags, 1, 5, 0};
}

std::vector<std::uint32_t> words(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint32_t> out(bytes.size() / 4);
    for (std::size_t w = 0; w < out.size(); ++w)
        out[w] = std::uint32_t(bytes[4 * w]) | std::uint32_t(bytes[4 * w + 1]) << 8 | std::uint32_t(bytes[4 * w + 2]) << 16
            | std::uint32_t(bytes[4 * w + 3]) << 24;
    return out;
}

void expectWords(const Step& step, const std::vector<std::uint32_t>& got, int index)
{
    ASSERT_EQ(got.size(), step.words.size()) << "read " << index;
    if (step.discarded)
        return;
    // A status read carries the property word in word 1: only word 0 belongs to the memory.
    const std::size_t compared = step.code == 0x30 ? 1 : got.size();
    int wrong = 0;
    for (std::size_t w = 0; w < compared && wrong < 8; ++w) {
        if (got[w] != step.words[w]) {
            ADD_FAILURE() << "read " << index << " (0x" << std::hex << step.code << ") word " << std::dec << w << ": 0x"
                          << std::hex << got[w] << ", by hand 0x" << step.words[w];
            ++wrong;
        }
    }
}

class SimGoldenMemory : public ::testing::TestWithParam<std::string> {};

TEST_P(SimGoldenMemory, AnswersTheImageWorkedOutByHand)
{
    std::string error;
    const ImageFile image = readImageFile(GetParam(), &error);
    ASSERT_EQ(error, "");
    const ModuleDescriptor descriptor = descriptorOf(image);
    ASSERT_EQ(analyzerDataCount(descriptor), image.dataCount);

    if (image.compressed) {
        // The records written, as the module's capture leaves them, laid out in its memory.
        ASSERT_FALSE(image.written.empty());
        std::vector<SampleRun> runs;
        for (const Record& r : image.written)
            runs.push_back({r.value, 0, r.length});
        RecordImage written;
        written.runs = runs;
        written.lastLength = runs.back().length;
        written.written = image.writtenCount;
        written.triggerRun = image.triggerRecord;
        written.pointerRun = image.pointerRecord;
        const ReadGeometry geometry
            = readGeometry(image.deviceType, image.builtIn(), image.firmwareLevel, descriptor, image.dataCount, image.headEntries);
        SampleMemory memory;
        memory.reserve(std::max<std::int64_t>(geometry.entries, descriptor.depth()), true);
        std::vector<ShownRecord> shown(std::size_t(descriptor.depth()));
        const std::uint64_t mask = geometry.form == EntryForm::PackedRecord ? 0xFFFF
            : image.channelCount >= 64                  ? ~std::uint64_t(0)
                                                       : (std::uint64_t(1) << image.channelCount) - 1;
        const SampleMemory::RecordLayout layout = memory.layoutRecords(written, descriptor.depth(), image.trimBlock, mask, shown);
        memory.rewind(geometry);
        int index = 0;
        for (const Step& step : image.steps) {
            if (!step.isRead)
                continue;
            std::vector<std::uint8_t> bytes(std::size_t(step.bytes));
            if (step.code == 0x38) {
                const std::array<std::uint32_t, 2> pointer{layout.pointer.writeStop, layout.pointer.word1};
                for (std::size_t b = 0; b < 8; ++b)
                    bytes[b] = std::uint8_t(pointer[b / 4] >> (8 * (b % 4)));
            } else if (step.code == 0x30) {
                // Bit 7 of the status: no head entries left to read.
                bytes[0] = memory.headRemaining() == 0 ? 0x80 : 0x00;
            } else {
                memory.read(step.code, bytes);
            }
            expectWords(step, words(bytes), index++);
        }
        // What the module expects the host to show agrees with the page worked out by hand.
        ASSERT_EQ(layout.shownCount, std::int64_t(image.recordCount));
        for (const Record& r : image.shown) {
            EXPECT_EQ(shown[std::size_t(r.index)].value, r.value) << "record " << r.index;
            EXPECT_EQ(shown[std::size_t(r.index)].length, r.length) << "record " << r.index;
        }
        EXPECT_EQ(layout.sampleCount, image.sampleCount);
        EXPECT_EQ(layout.triggerSample, image.triggerSample);
        return;
    }

    Rig rig(image.deviceType, image.configuration);
    rig.sim->setFirmwareLevel(image.firmwareLevel);
    rig.sim->installModule(image.slot, std::make_unique<SimAnalyzerModule>(image.slot, descriptor, PropertyLayout::New));
    SimAnalyzerModule& m = rig.analyzer(image.slot);
    m.setClockPeriodNs(kPeriodNs);
    m.setInterleaveBits(image.status & kInterleaveBits);
    m.setHeadEntries(image.headEntries);
    // The inputs begin well after the start and the arm, with the trigger sample.
    const ImageInputs inputs(image, (rig.clock.nowMs() + 20) * 1000000);
    m.setSignalSource(&inputs);
    CaptureRequest request;
    request.rising = image.triggerRising;
    request.armAfterMs = 1;
    const std::uint32_t status = capture(rig, image.slot, request);
    EXPECT_EQ(status, image.status);

    int index = 0;
    for (const Step& step : image.steps) {
        if (!step.isRead) {
            rig.host->send(image.slot, step.code, {0, 0});
            continue;
        }
        expectWords(step, words(rig.host->receive(image.slot, step.code, step.bytes)), index++);
    }
    // The module's own account of the capture is the page worked out by hand.
    const GroundTruth& truth = m.groundTruth();
    for (int k = 0; k < image.dataCount; ++k)
        ASSERT_EQ(truth.samples[std::size_t(k)], image.sample(k)) << "sample " << k;
}

INSTANTIATE_TEST_SUITE_P(Images, SimGoldenMemory, ::testing::ValuesIn(imageFiles()), imageName);

} // namespace
