/*
 * Builds synthetic logic-analyzer captures for decoder tests. A Wave holds one 64-bit mask per
 * sample, one bit per channel. Its put, UART and I2C writers each return the sample after what
 * they wrote, so calls chain along a timeline. LoadPage copies a wave into a PageState either as
 * per-channel sample bits or as runs of equal samples. DecodeRig owns four pages and a decode
 * environment whose callbacks read the rig's own fields; run hands the settings to
 * AnalyzeProtocol, and texts and redLines read the listing it filled.
 */
#include "SignalPage.h"

#include <bit>

namespace seiran::test {

void Wave::put(int channel, int from, int count, bool level)
{
    // The channel must be below 64 for the shift to be defined.
    const std::uint64_t bit = std::uint64_t(1) << channel;
    // The range is clamped to [0, size()), so a write reaching past either end is cut instead of
    // failing.
    for (int i = std::max(from, 0); i < std::min(from + count, size()); ++i)
        m_levels[std::size_t(i)] = level ? (m_levels[std::size_t(i)] | bit) : (m_levels[std::size_t(i)] & ~bit);
}

int Wave::uart(int channel, int at, int width, const std::vector<int>& bytes, int dataBits, char parity, int stopBits)
{
    // Each byte is a low start bit, data bits LSB first, an optional parity bit and high stop
    // bits. With 8 data bits, no parity, 1 stop bit and width 10, a byte takes 100 samples.
    for (int byte : bytes) {
        put(channel, at, width, false);
        at += width;
        int ones = 0;
        for (int b = 0; b < dataBits; ++b) {
            const bool one = (byte >> b & 1) != 0;
            ones += one;
            put(channel, at, width, one);
            at += width;
        }
        if (parity != 'N') {
            // With 'E' the bit is 1 when the count of ones is odd, making the total even; any
            // other letter but 'N' gives odd parity.
            put(channel, at, width, parity == 'E' ? ones % 2 != 0 : ones % 2 == 0);
            at += width;
        }
        put(channel, at, width * stopBits, true);
        at += width * stopBits;
    }
    return at;
}

namespace {

// Writes four quarter periods of q samples each, one (SCL, SDA) pair per quarter, and returns the
// sample after them.
int quarter4(Wave& w, int scl, int sda, int at, int q, std::array<std::pair<int, int>, 4> steps)
{
    for (const auto& [c, d] : steps) {
        w.put(scl, at, q, c != 0);
        w.put(sda, at, q, d != 0);
        at += q;
    }
    return at;
}

} // namespace

int Wave::i2cStart(int scl, int sda, int at, int q)
{
    // SDA falls while SCL stays high, and then SCL goes low.
    return quarter4(*this, scl, sda, at, q, {{{1, 1}, {1, 0}, {1, 0}, {0, 0}}});
}

int Wave::i2cRepeatedStart(int scl, int sda, int at, int q)
{
    // SDA rises while SCL is low, SCL rises, then SDA falls while SCL is high.
    return quarter4(*this, scl, sda, at, q, {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}});
}

int Wave::i2cBits(int scl, int sda, int at, int q, const std::vector<int>& bits)
{
    for (int bit : bits)
        at = quarter4(*this, scl, sda, at, q, {{{0, bit}, {1, bit}, {1, bit}, {0, bit}}});
    return at;
}

int Wave::i2cStop(int scl, int sda, int at, int q)
{
    // SCL rises while SDA is low, then SDA rises with SCL high.
    return quarter4(*this, scl, sda, at, q, {{{0, 0}, {1, 0}, {1, 1}, {1, 1}}});
}

std::vector<int> I2cByte(int value, int acknowledge)
{
    std::vector<int> bits;
    // MSB first, then the acknowledge bit, giving nine bits per byte.
    for (int b = 7; b >= 0; --b)
        bits.push_back(value >> b & 1);
    bits.push_back(acknowledge);
    return bits;
}

void LoadPage(PageState& page, const Wave& wave, bool compressed, int channels, int trigger)
{
    page.compressed = compressed;
    page.channelCount = channels;
    page.hasData = true;
    if (!compressed) {
        page.sampleBits.clear();
        page.dataCount = wave.size();
        page.triggerPosition = trigger;
        for (int i = 0; i < wave.size(); ++i)
            for (std::uint64_t rest = wave.at(i); rest != 0; rest &= rest - 1)
                page.sampleBits.set(std::countr_zero(rest), i, true);
        return;
    }
    page.displayList.clear();
    int count = 0;
    int start = 0;
    // A record is written where the level changes, and i == size() closes the last run. For
    // samples A A B the records are (A, 2, 0) and (B, 1, 2), with count 2.
    for (int i = 1; i <= wave.size(); ++i) {
        if (i == wave.size() || wave.at(i) != wave.at(start)) {
            page.displayList.set(count++, wave.at(start), i - start, start);
            start = i;
        }
    }
    // The end entry at index count records the total sample count.
    page.displayList.setEnd(count, wave.size());
    page.recCount = count;
    page.sampleCount = wave.size();
    page.recTriggerSample = trigger;
    page.dataCount = wave.size();
}

DecodeRig::DecodeRig()
    : pages(std::make_unique<std::array<PageState, 4>>())
{
    env.pages = std::span<const PageState>(pages->data(), pages->size());
    env.analyzerPageCount = 4;
    env.channelOrigin = 0;
    env.deviceType = 11;
    // The callbacks read the rig's fields when they are called, so a test can set interval or
    // answer after construction.
    env.intervalText = [this](int) { return interval; };
    env.log = &log;
    env.askOkCancel = [this](const QString& q) {
        // Every question is recorded, and each gets the same current answer.
        questions << q;
        return answer;
    };
}

bool DecodeRig::run(const DecodeSettings& settings)
{
    // The listing and workspace are members, so they carry over between runs of the same rig.
    return AnalyzeProtocol(env, settings, listing, workspace);
}

QStringList DecodeRig::texts() const
{
    QStringList out;
    for (const ListingLine& line : listing.lines)
        out << line.text;
    return out;
}

QStringList DecodeRig::redLines() const
{
    QStringList out;
    for (const ListingLine& line : listing.lines)
        if (line.colour == kLineRed)
            out << line.text;
    return out;
}

} // namespace seiran::test
