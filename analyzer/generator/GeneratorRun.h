#pragma once

#include <QString>

#include <cstdint>

namespace seiran {

class AnalyzerState;

// Run control of the generator pages (4 to 7): RUN and STOP, the settings commands, and the end
// check the status poll of timCheckEnd runs for them. The pattern is the page's bit planes.

// RUN (btnGenRun): on a range page with a range error, logs why and sends nothing. Otherwise
// marks the page running, loads the pattern, sends the range and starts generation; the poll
// (timCheckEnd) is started to notice the end. Returns once everything has been sent.
void StartGeneration(AnalyzerState& state, int page);
// STOP (btnGenStop): asks the module to stop; STOP is disabled at once, RUN comes back when the
// module reports the stop done.
void StopGeneration(AnalyzerState& state, int page);
// The end check of a generator page that was running or stopping at the last status read, with
// its module's status word (bit 2 generating, bit 3 stopping).
void CheckGenerationEnd(AnalyzerState& state, int page, std::uint32_t status);
// The instrument cannot be reached: every running or stopping generator page goes idle with
// " 信号発生を中断しました。". The caller stops the poll.
void AbandonGenerations(AnalyzerState& state);

// The settings commands, sent when the page's lists change and when a file's settings are pushed.
void SendGeneratorInterval(AnalyzerState& state, int page);  // 0xA1: the code of intervalIndex
void SendGeneratorDataCount(AnalyzerState& state, int page); // 0xA0: from dataCount, GenDataCount
void SendGeneratorTimes(AnalyzerState& state, int page);     // 0xA3: from runModeText

// 0xA1's value for an interval list index (0x80 for an index outside the list).
std::uint32_t GeneratorIntervalCode(int index);
// 0xA0's value: on 256-cell modules 5 to 8 for 32 to 256 cells played, 8 on 32768-cell modules,
// 5 on the others.
std::uint32_t GeneratorDataCountCode(int dataCount, int genDataCount);
// 0xA3's value: 0 for "連続", 1 for "1回" and any other text.
std::uint32_t GeneratorTimesCode(const QString& runModeText);

} // namespace seiran
