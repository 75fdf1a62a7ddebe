#pragma once

#include "SimSignals.h"
#include "SimSlotModule.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace seiran::sim {

// A pattern-generator module: its property word, the play-out settings the host sends it, the
// pattern memory the load commands fill, and the play-out itself on the instrument's clock.
//
// Pattern memory: one 32-bit word a cell, bit c = channel c. The load commands write cells from
// a write pointer that 0xA4 and 0xA7 bring back to cell 0:
//   0xA2  one entry (word, zero word): one cell; on a deep module (32K cells) of an instrument
//         type below 10 the word is packed and holds two cells (bits 0..n-1, then n..2n-1);
//   0xAB  16 entries, one cell each;
//   0xA9  up to 128 entries, one cell each (a remote server hands it on whole or cut into 0xA2);
//   0xA6  8 packed words of four cells each (deep modules of types below 10);
//   0xAA  a 1024-byte packed block: 256 four-cell words at firmware level 2 or more, else 128
//         entries of two-cell words.
// The played range: on range modules (the range flag, or versions 4.4 and 4.6) cells 0xA7 to
// 0xA8; on 256-cell modules the 2^code cells of 0xA0 (codes 5 to 8); on the others the cells the
// last load wrote. 0x90 starts at the first cell of the range; "1回" (0xA3 value 1) plays it
// once, "連続" (value 0) until 0x91, which lets the pass under way finish: status bit 2 shows
// the play, bit 3 the finishing pass after a stop. One cell lasts the interval of the 0xA1 code
// on the generator clock.
//
// Outputs: while the module plays, bit c of outputs() is channel c of the cell being played;
// otherwise every output is at the idle level L. In the loop-back configurations the analyzer
// module of the same FPGA samples these outputs.
class SimGeneratorModule : public SimSlotModule {
public:
    SimGeneratorModule(int slot, const ModuleDescriptor& module, PropertyLayout layout);
    ~SimGeneratorModule() override;

    std::uint32_t statusWord() const override;
    void reset() override;
    void command(int code, std::span<const std::uint32_t> params) override;

    int depth() const { return descriptor().depth(); }
    int channelCount() const { return descriptor().channelCount(); }
    bool playsRanges() const;
    // Whether loads arrive in the packed formats (deep modules of instrument types below 10).
    bool takesPackedWords() const;

    // What the module was sent, for tests: the pattern memory, the cells the last load wrote, and
    // how many commands of each load code arrived.
    std::span<const std::uint32_t> pattern() const { return m_cells; }
    bool level(int channel, int cell) const;
    int loadedCells() const { return m_loadedCells; }
    int loadCommands(int code) const;
    int starts() const { return m_starts; }

    // The cells the next (or current) play covers, first and last inclusive; last < first when
    // there is nothing to play.
    int firstPlayedCell() const;
    int lastPlayedCell() const;
    // Nanoseconds a cell lasts, from the 0xA1 code and the generator clock.
    std::int64_t cellIntervalNs() const;
    // The generator clock; by default from the running configuration (built-in slots) or 20 ns
    // (user slots).
    void setClockPeriodNs(std::optional<int> period) { m_periodOverride = period; }
    int clockPeriodNs() const;
    bool continuous() const;

    bool generating() const;
    bool stopping() const;
    // Start of the current or last play in simulated nanoseconds (-1 before the first 0x90).
    std::int64_t playStartNs() const { return m_startNs; }

    // A fault of the pattern load: the load frame of that number (0 for the first load command
    // carrying cells since the module was made) is acknowledged but changes nothing; -1: none.
    void setDroppedLoadFrame(int frame) { m_dropFrame = frame; }

    // The outputs as a signal source (channels 0 to channelCount - 1).
    const SignalSource& outputs() const { return m_outputs; }

protected:
    bool accepts(int code) const override;

private:
    class Outputs final : public SignalSource {
    public:
        explicit Outputs(const SimGeneratorModule& module) : m_module(module) {}
        std::uint64_t levels(std::int64_t timeNs) const override;
        std::int64_t nextChange(std::int64_t timeNs, std::uint64_t channels) const override;

    private:
        const SimGeneratorModule& m_module;
    };

    std::int64_t nowNs() const;
    std::uint32_t settingValue(int code, std::uint32_t otherwise) const;
    void restartLoad();
    void writeCell(std::uint32_t word);
    // `count` cells packed into `word`, channelCount bits each, lowest cell first.
    void writePacked(std::uint32_t word, int count);
    void takeEntries(std::span<const std::uint32_t> params, int entries, int cellsPerEntry);
    void start();
    void stop();
    std::int64_t passNs() const;
    // When the outputs stop changing: the end of a "1回" pass, of the pass finishing after a
    // stop, or kNever.
    std::int64_t playEndNs() const;
    // Cell of the pattern played at `timeNs`, -1 when the module is idle then.
    int cellAt(std::int64_t timeNs) const;

    std::vector<std::uint32_t> m_cells; // the pattern memory, allocated once
    int m_writeCell = 0;
    bool m_freshLoad = true;
    int m_loadedCells = 0;
    std::vector<int> m_loadCounts;      // by code 0xA0 to 0xAF

    // The play: settings latched at 0x90.
    std::int64_t m_startNs = -1;
    std::int64_t m_stopEndNs = kNever;  // end of the finishing pass after 0x91
    int m_playFirst = 0;
    int m_playCount = 0;
    std::int64_t m_playIntervalNs = 1;
    bool m_playContinuous = false;
    int m_starts = 0;

    std::optional<int> m_periodOverride;
    int m_dropFrame = -1;
    int m_loadFrames = 0;
    Outputs m_outputs{*this};
};

// Whether a configuration ties the generator's outputs to the analyzer's inputs.
bool isLoopBackConfiguration(std::string_view baseName);
// The clock of the built-in generator modules of a configuration on an instrument type, in ns.
int generatorClockPeriodNs(std::string_view baseName, int deviceType);

} // namespace seiran::sim
