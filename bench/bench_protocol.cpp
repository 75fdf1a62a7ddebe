// Protocol decoding on full-size captures: a 64-channel bit-plane page of 262144 samples and a
// compressed page of 262144 records, every channel busy (counters and clocks around the decoded
// lines, as on the simulated instrument). UART: 8N1 at 87 samples a bit on channel 4 (115200
// baud at 100 nS); I2C: 100 samples a bit on channels 5 and 6. items_per_second is samples decoded
// a second. Transitions* time the edge collection alone, the part of a decode that reads the
// samples; the rest of a decode is per character or transfer. Listing100k builds 100000 listing
// lines of 8 characters. UartGivenNoTimePlanes leaves out the time stamps: only the stamps printed
// (one a part) are written as text, so they cost little.

#include "MessageLog.h"
#include "protocol/AnalyzeProtocol.h"
#include "protocol/PartScripts.h"
#include "view/PageState.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace seiran;

// Builds 64 channels of levels (counters, plus a UART frame stream on channel 4 and I2C transfers
// on channels 5 and 6) and stores them as bit planes or as a run-length record list. It then times
// whole decodes, edge collection alone and listing text. Rig keeps the pages in a heap array that
// DecodeEnvironment sees through a span, and reuses one DecodeWorkspace across runs. Each decode
// run clears the listing and the log first, so the counters describe a single decode.
constexpr int kSamples = 262144;
constexpr int kUart = 4, kScl = 5, kSda = 6;
// 115200 baud at 100 nS a sample: 10000000 / 115200 ≈ 86.8, rounded to 87 samples a bit.
constexpr int kBit = 87;
// An I2C bit is four quarters of 25 samples, 100 samples a bit.
constexpr int kQuarter = 25;

// The levels of every channel at sample t: counters on the channels not decoded, a UART frame
// stream and I2C transfers.
class Signals {
public:
    // All three lines start idle high, so the gaps and stop bits that put never writes stay at 1.
    explicit Signals(int samples) : m_uart(std::size_t(samples), true), m_scl(std::size_t(samples), true), m_sda(std::size_t(samples), true)
    {
        const char text[] = "Hello from Seiran 0123456789\r\n";
        int at = 500;
        // A pass is 30 characters × 10 bits + 25 bits = 325 bits, so the 400-bit margin keeps
        // every pass whole.
        while (at + 400 * kBit < samples) {
            for (const char* c = text; *c; ++c) {
                // The start bit is low. The 8 data bits follow, lowest bit first.
                put(m_uart, at, kBit, false);
                for (int b = 0; b < 8; ++b)
                    put(m_uart, at + (b + 1) * kBit, kBit, (std::uint8_t(*c) >> b & 1) != 0);
                // 10 bits a character: start, 8 data and a stop bit left at the idle high level.
                at += 10 * kBit;
            }
            at += 25 * kBit;
        }
        at = 300;
        // A transfer is 1 start + 5 × 9 bits + 1 stop = 47 bits, plus a 5-bit gap, within the
        // 60-bit margin.
        while (at + 60 * 4 * kQuarter < samples) {
            // Writes one quarter of both SCL and SDA, then advances.
            auto q = [&](int c, int d) {
                put(m_scl, at, kQuarter, c != 0);
                put(m_sda, at, kQuarter, d != 0);
                at += kQuarter;
            };
            // Start condition: SDA falls while SCL is high, then SCL goes low.
            q(1, 1), q(1, 0), q(1, 0), q(0, 0);
            for (int byte : {0xA0, 0x00, 0x10, 0xA5, 0x3C})
                for (int b = 8; b >= 0; --b) {
                    const int bit = b == 0 ? 0 : byte >> (b - 1) & 1;
                    // SDA is set while SCL is low and held through both high quarters, so it
                    // changes only while the clock is low.
                    q(0, bit), q(1, bit), q(1, bit), q(0, bit);
                }
            // Stop condition: SDA rises while SCL is high.
            q(0, 0), q(1, 0), q(1, 1), q(1, 1);
            at += 5 * 4 * kQuarter;
        }
    }

    std::uint64_t levels(int t) const
    {
        // Counter bits on every other channel: channel c toggles every 2^(c mod 8 + 1) samples.
        std::uint64_t v = 0;
        for (int c = 0; c < 64; ++c)
            if (c != kUart && c != kScl && c != kSda && ((t >> (c % 8 + 1)) & 1))
                v |= std::uint64_t(1) << c;
        // For example, at t = 6 channel 1 (shift 2) is high because 6 >> 2 = 1. The three decoded
        // lines are then ORed in at their own bits.
        v |= std::uint64_t(m_uart[std::size_t(t)]) << kUart;
        v |= std::uint64_t(m_scl[std::size_t(t)]) << kScl;
        v |= std::uint64_t(m_sda[std::size_t(t)]) << kSda;
        return v;
    }

private:
    static void put(std::vector<bool>& line, int at, int count, bool level)
    {
        // Clamped to the line's length, so a frame that runs past the end is cut off.
        for (int i = at; i < at + count && i < int(line.size()); ++i)
            line[std::size_t(i)] = level;
    }

    std::vector<bool> m_uart, m_scl, m_sda;
};

struct Rig {
    explicit Rig(bool compressed) : pages(std::make_unique<std::array<PageState, 4>>())
    {
        PageState& p = (*pages)[0];
        // A record page keeps 16 channels, hence the 0xFFFF masks below.
        p.channelCount = compressed ? 16 : 64;
        p.compressed = compressed;
        if (!compressed) {
            const Signals s(kSamples);
            p.dataCount = kSamples;
            for (int c = 0; c < 64; ++c) {
                auto words = p.sampleBits.words(c);
                for (int t = 0; t < kSamples; ++t)
                    if ((s.levels(t) >> c) & 1U)
                        words[std::size_t(t / 64)] |= std::uint64_t(1) << (t % 64);
            }
            samples = kSamples;
        } else {
            // 262144 records: channel 0 toggles every 2 samples, so the records span 524288 samples.
            const Signals s(2 * kSamples);
            int count = 0, start = 0;
            std::uint64_t value = s.levels(0) & 0xFFFF;
            for (int t = 1; t <= 2 * kSamples && count < kSamples; ++t) {
                // Bit 0 is replaced by (t >> 1) & 1, so channel 0 changes every 2 samples and no
                // record is longer than 2 samples. At t = 2 × kSamples, ~value always differs from
                // value, so the run in progress is closed.
                const std::uint64_t now = t < 2 * kSamples ? (s.levels(t) & 0xFFFE) | ((t >> 1) & 1) : ~value;
                if (now != value) {
                    // Each record stores the value, its length in samples and its first sample.
                    p.displayList.set(count++, value, t - start, start);
                    start = t;
                    value = now;
                }
            }
            p.displayList.setEnd(count, start);
            p.recCount = count;
            // The end sample, at most 524288, is the sample count used for items_per_second.
            p.sampleCount = start;
            samples = start;
        }
        // The span points into the heap array, and env.log points at this Rig's log, so env is
        // only valid while this Rig lives.
        env.pages = std::span<const PageState>(pages->data(), pages->size());
        env.analyzerPageCount = 4;
        env.deviceType = 11;
        // Every page reports 100nS, the rate that kBit was derived from.
        env.intervalText = [](int) { return QStringLiteral("100nS"); };
        env.log = &log;
        // Any confirmation that the decode asks for is accepted, so no run waits on a user.
        env.askOkCancel = [](const QString&) { return true; };
    }

    std::unique_ptr<std::array<PageState, 4>> pages;
    int samples = 0;
    MessageLog log;
    DecodeEnvironment env;
    DecodeWorkspace workspace;
};

DecodeSettings settings(std::vector<ProtocolItem> items, bool withPart)
{
    DecodeSettings s;
    s.globalItems = std::move(items);
    if (withPart) {
        s.partCount = 1;
        const char* rows[5] = {"30", "", "TX:,ASCll,,青", "", "RX:,ASCll,,緑"};
        for (int i = 0; i < 5; ++i)
            s.partItems.push_back({PartRowName(1, i), QString::fromUtf8(rows[i]), {}});
    }
    return s;
}

DecodeSettings uartSettings(const char* baud, const char* time = "絶対")
{
    // The third field of the baud item carries 87, the bit width in samples, matching kBit.
    return settings({{"通信方式", "非同期シリアル", {}}, {"ロジアナNo", "1", {}}, {"送信CH", QString::number(kUart), {}},
                     {"受信CH", "", {}}, {"ボーレート", QString::fromUtf8(baud), "87"}, {"データビット長", "8", {}},
                     {"ストップビット長", "1", {}}, {"パリティ", "なし", {}}, {"解析開始点", "データの最初", {}},
                     {"解析終了点", "データの最後", {}}, {"時間表示", QString::fromUtf8(time), {}}},
                    true);
}

DecodeSettings i2cSettings()
{
    return settings({{"通信方式", "I2C", {}}, {"ロジアナNo", "1", {}}, {"SCL CH", QString::number(kScl), {}},
                     {"SDA CH", QString::number(kSda), {}}, {"解析開始点", "データの最初", {}},
                     {"解析終了点", "データの最後", {}}, {"時間表示", "絶対", {}}},
                    false);
}

void runDecode(benchmark::State& state, bool compressed, const DecodeSettings& s, std::size_t expectLines)
{
    Rig rig(compressed);
    ListingBuffer listing;
    for (auto _ : state) {
        listing.lines.clear();
        rig.log.clear();
        // expectLines is only a lower bound on the listing, so a decode that yields fewer lines
        // counts as failed.
        if (!AnalyzeProtocol(rig.env, s, listing, rig.workspace) || listing.lines.size() < expectLines)
            state.SkipWithError("the decode failed");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * rig.samples);
    state.counters["lines"] = double(listing.lines.size());
}

void UartAutoPlanes(benchmark::State& state) { runDecode(state, false, uartSettings("AUTO"), 8); }
void UartGivenPlanes(benchmark::State& state) { runDecode(state, false, uartSettings("ビット幅指定"), 8); }
void UartGivenNoTimePlanes(benchmark::State& state) { runDecode(state, false, uartSettings("ビット幅指定", "なし"), 8); }
void UartAutoRecords(benchmark::State& state) { runDecode(state, true, uartSettings("AUTO"), 8); }
void I2cPlanes(benchmark::State& state) { runDecode(state, false, i2cSettings(), 8); }
void I2cRecords(benchmark::State& state) { runDecode(state, true, i2cSettings(), 8); }

void TransitionsOneChannel(benchmark::State& state)
{
    // Argument 0 times the bit-plane page, 1 the record page.
    Rig rig(state.range(0) != 0);
    TransitionList list;
    for (auto _ : state) {
        // The mask selects channel 4 alone, over every sample of the page.
        CollectTransitions((*rig.pages)[0], std::uint64_t(1) << kUart, 0, rig.samples - 1, list);
        benchmark::DoNotOptimize(list.changes.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * rig.samples);
    state.counters["transitions"] = double(list.changes.size());
}

void Listing100k(benchmark::State& state)
{
    DecodeSettings s = uartSettings("AUTO");
    // Part row 0 is set to 8, and row 2 to HEX with SP when the argument is 1, or to ASCll
    // otherwise.
    s.partItems[0].setting = QStringLiteral("8");
    s.partItems[2].setting = QString::fromUtf8(state.range(0) ? "TX:,HEX,SP,青" : "TX:,ASCll,,青");
    MessageLog log;
    const std::uint8_t bytes[8] = {'S', 'e', 'i', 'r', 'a', 'n', '\r', '\n'};
    const QString time = QStringLiteral("12.34uS ");
    for (auto _ : state) {
        // Built inside the loop, so allocating and freeing 100000 lines is part of each timing.
        ListingBuffer listing;
        listing.lines.reserve(100000);
        PartPrinter printer(s, log, listing);
        // The parts are read once before printing. Each of the 100000 calls then prints the same 8
        // bytes with the same time text.
        printer.readParts(PartPrinter::Unit::Characters);
        for (int i = 0; i < 100000; ++i)
            printer.printBytePart(Direction::Tx, time, 1, bytes);
        benchmark::DoNotOptimize(listing.lines.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 100000);
}

} // namespace

BENCHMARK(UartAutoPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(UartGivenPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(UartGivenNoTimePlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(UartAutoRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(I2cPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(I2cRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransitionsOneChannel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Listing100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
