// A protocol analysis with settings and part scripts taken from any bytes, on a small capture that
// carries serial and I2C traffic, as bit planes and as a record list. The settings and scripts
// come from definition files, text from outside the program. Beyond the sanitizers' findings it
// checks that every analysis ends with one of its two closing messages and leaves no line
// without a colour of the listing's.
//
// Input: UTF-8 lines. The first byte picks the sample form (even: bit planes, odd: record list);
// lines "name=setting" or "name=setting//memo" up to the first line starting "(" are the global
// items; the rest is the definition text, whose "(パートk 設定)" sections give the part rows (the
// five lines after the header) and the scripts.

#include "MessageLog.h"
#include "protocol/AnalyzeProtocol.h"
#include "protocol/PartScripts.h"
#include "view/PageState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace seiran;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kSamples = 8192;

// Channel 1: 8N1 frames of 40 samples a bit; channels 2/3: SCL/SDA of an I2C write; channel 0: a
// clock of 16 samples.
std::uint64_t levels(int t)
{
    std::uint64_t v = (t >> 3) & 1;
    const int frame = (t - 200) / 40;
    const int bit = frame % 12;
    bool uart = true;
    if (t >= 200 && frame < 120 && bit < 10)
        uart = bit == 0 ? false : bit == 9 ? true : ((0x41 + frame / 12) >> (bit - 1) & 1) != 0;
    v |= std::uint64_t(uart) << 1;
    const int q = (t - 4000) / 8;
    bool scl = true, sda = true;
    if (t >= 4000 && q < 4 + 4 * 27 + 4) {
        if (q < 4) {
            scl = q < 3;
            sda = q == 0;
        } else if (q < 4 + 4 * 27) {
            const int i = (q - 4) / 4, part = (q - 4) % 4;
            scl = part == 1 || part == 2;
            sda = ((0xA0 << 19 | 0x5A << 10 | 0x3C << 1) >> (26 - i) & 1) != 0;
        } else {
            const int part = q - 4 - 4 * 27;
            scl = part > 0;
            sda = part > 1;
        }
    }
    return v | std::uint64_t(scl) << 2 | std::uint64_t(sda) << 3;
}

struct Harness {
    Harness() : pages(std::make_unique<std::array<PageState, 4>>())
    {
        PageState& planes = (*pages)[0];
        planes.channelCount = 16;
        planes.dataCount = kSamples;
        planes.triggerPosition = 100;
        PageState& records = (*pages)[1];
        records.compressed = true;
        records.channelCount = 16;
        int count = 0, start = 0;
        for (int t = 0; t < kSamples; ++t) {
            const std::uint64_t v = levels(t);
            for (int c = 0; c < 4; ++c)
                planes.sampleBits.set(c, t, (v >> c & 1) != 0);
            if (t > 0 && v != levels(t - 1)) {
                records.displayList.set(count++, levels(t - 1), t - start, start);
                start = t;
            }
        }
        records.displayList.set(count++, levels(kSamples - 1), kSamples - start, start);
        records.displayList.setEnd(count, kSamples);
        records.recCount = count;
        records.sampleCount = kSamples;
        records.recTriggerSample = 100;
        env.pages = std::span<const PageState>(pages->data(), pages->size());
        env.analyzerPageCount = 2;
        env.deviceType = 1;
        env.intervalText = [](int) { return QStringLiteral("200nS"); };
        env.log = &log;
        env.askOkCancel = [](const QString&) { return true; };
    }

    std::unique_ptr<std::array<PageState, 4>> pages;
    MessageLog log;
    DecodeEnvironment env;
    DecodeWorkspace workspace;
};

DecodeSettings settingsOf(const QStringList& lines)
{
    DecodeSettings s;
    qsizetype i = 0;
    for (; i < lines.size() && !lines[i].startsWith(u'('); ++i) {
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype memo = line.indexOf(u"//");
        ProtocolItem item;
        item.name = line.left(eq);
        item.setting = eq < 0 ? QString() : line.mid(eq + 1, memo > eq ? memo - eq - 1 : -1);
        item.memo = memo < 0 ? QString() : line.mid(memo + 2);
        s.globalItems.push_back(item);
    }
    s.protocolText = lines.mid(i);
    for (int k = 1; k <= kMaxParts; ++k) {
        const qsizetype header = s.protocolText.indexOf(QStringLiteral("(パート%1 設定)").arg(k));
        if (header < 0)
            continue;
        while (s.partCount < k - 1) {
            ++s.partCount;
            for (int r = 0; r < 5; ++r)
                s.partItems.push_back({PartRowName(s.partCount, r), {}, {}});
        }
        s.partCount = k;
        for (int r = 0; r < 5; ++r) {
            const QString line = header + 1 + r < s.protocolText.size() ? s.protocolText[header + 1 + r] : QString();
            s.partItems.push_back({PartRowName(k, r), line.mid(line.indexOf(u'=') + 1), {}});
        }
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness h;
    if (size == 0 || size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    DecodeSettings s = settingsOf(text.split(u'\n'));
    h.env.channelOrigin = data[0] & 2 ? 1 : 0;
    // Page 1 is the record list; "ロジアナNo" chooses, the first byte only the origin and the default.
    if (!s.find(QStringLiteral("ロジアナNo")))
        s.globalItems.push_back({QStringLiteral("ロジアナNo"), QString::number(1 + (data[0] & 1)), {}});
    h.log.clear();
    ListingBuffer listing;
    const bool ok = AnalyzeProtocol(h.env, s, listing, h.workspace);
    const QString last = h.log.lastLine();
    const bool known = last == kAnalysisDone || last == kAnalysisFailed;
    // Only a missing or unknown communication type ends without a closing message.
    check(known || !ok);
    check(ok == (last == kAnalysisDone));
    for (const ListingLine& line : listing.lines)
        check(line.colour <= 0xFFFFFF);
    return 0;
}
