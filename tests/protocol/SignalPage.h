#pragma once

// Hand-made captures for the decoder tests: levels drawn sample by sample, loaded into a page as
// bit planes or as a record list, and the environment an analysis runs in.

#include "MessageLog.h"
#include "protocol/AnalyzeProtocol.h"
#include "view/PageState.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace seiran::test {

// Levels of every channel (bit c = channel c, counted from 0) at each sample.
class Wave {
public:
    explicit Wave(int samples, std::uint64_t idle = 0) : m_levels(std::size_t(samples), idle) {}

    int size() const { return int(m_levels.size()); }
    std::uint64_t at(int i) const { return m_levels[std::size_t(i)]; }
    // Channel `channel` takes `level` at samples from .. from + count - 1.
    void put(int channel, int from, int count, bool level);
    // Asynchronous frames of `width` samples a bit from sample `at`: start bit, data bits least
    // significant first, an optional parity bit (parity 'E', 'O' or 'N') and `stopBits` stop
    // bits. Returns the sample after the last stop bit.
    int uart(int channel, int at, int width, const std::vector<int>& bytes, int dataBits = 8, char parity = 'N',
             int stopBits = 1);
    // I2C, a quarter of a bit `quarter` samples: data change while SCL is low. Bits are written
    // as the SCL low/high/high/low quarters of one bit; start, stop and repeated start as in a
    // real bus. Each returns the sample after what it wrote.
    int i2cStart(int scl, int sda, int at, int quarter);
    int i2cRepeatedStart(int scl, int sda, int at, int quarter);
    int i2cBits(int scl, int sda, int at, int quarter, const std::vector<int>& bits);
    int i2cStop(int scl, int sda, int at, int quarter);

private:
    std::vector<std::uint64_t> m_levels;
};

// The data and acknowledge bits of one I2C byte, most significant first.
std::vector<int> I2cByte(int value, int acknowledge = 0);

// Loads the wave into page p: bit planes (dataCount = the wave's length), or a record list of
// one record a run of equal levels. The trigger sits at sample `trigger`.
void LoadPage(PageState& page, const Wave& wave, bool compressed, int channels = 16, int trigger = 0);

// Four analyzer pages and what an analysis needs around them; questions are answered by
// `answer` and recorded.
struct DecodeRig {
    DecodeRig();
    bool run(const DecodeSettings& settings);
    QStringList texts() const; // the listing's lines
    QStringList redLines() const;

    std::unique_ptr<std::array<PageState, 4>> pages;
    MessageLog log;
    ListingBuffer listing;
    DecodeWorkspace workspace;
    DecodeEnvironment env;
    QString interval = QStringLiteral("100nS");
    bool answer = true;
    QStringList questions;
};

} // namespace seiran::test
