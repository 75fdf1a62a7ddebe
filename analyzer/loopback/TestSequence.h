#pragma once

#include "view/SampleStorage.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace seiran {

class AnalyzerState;
class ClockTimer;

// The test files of the self-test, in the program folder.
inline const QString kTestCaptureFile = QStringLiteral("RAMWE (2).ana");
inline const QString kTestExpected16File = QStringLiteral("test2正常波形(シングルで測定).ana");
inline const QString kTestExpected8File = QStringLiteral("test7正常波形(シングルで測定).ana");
inline const QString kTestPatternFile = QStringLiteral("compress(4).gen");

inline const QString kTestNotFound = QStringLiteral("が見つかりません。");
inline const QString kTestCompareError = QStringLiteral("テストシーケンスで波形比較エラーです。 TestSeqNo=");
inline const QString kTestPassed = QStringLiteral("テストシーケンスの正常終了です。 TestSeqNo=");
// The sequence ends at the first command the instrument refuses, and when the configuration of
// a cycle could not be downloaded.
inline const QString kTestInstrumentLost =
    QStringLiteral("セイランと通信できないため、テストシーケンスを中止しました。 TestSeqNo=");
inline const QString kTestReloadFailed =
    QStringLiteral("FPGAの再設定に失敗したため、テストシーケンスを中止しました。 TestSeqNo=");
// Page 1 has no interval equal to the generator's cell, at which the expected waveform was taken.
inline const QString kTestNoCellInterval =
    QStringLiteral("ロジアナ２に信号発生１の発生間隔と同じ測定間隔がないため、テストシーケンスを実行できません。");
// After a difference: where the compare errors of page 1 can be seen.
inline const QString kTestCompareShown =
    QStringLiteral("ロジアナ２を測定モード「波形比較」にしました。比較エラーの箇所が表示されます。");
inline const QString kTestCompareHintCompressed =
    QStringLiteral("比較エラーの箇所は、ロジアナ２を測定モード「波形比較」で測定すると表示されます。");
// A mode without a second analyzer page or a generator page has nothing to loop back.
inline const QString kTestNoPages = QStringLiteral("このハードウェアモードではテストシーケンスを実行できません。");

// The pages the sequence works on.
inline constexpr int kTestCapturePage = 0;  // runs the capture of "RAMWE (2).ana"
inline constexpr int kTestComparePage = 1;  // captures the generator and is compared
inline constexpr int kTestPatternPage = 4;  // plays the pattern

inline constexpr int kTestCycles = 500;
inline constexpr int kTestFirstTickMs = 1;
inline constexpr int kTestCycleMs = 8000;     // with AltTransferMode
inline constexpr int kTestSlowCycleMs = 16000; // without

// The expected waveform of a hardware mode: the 16-channel file for modes whose name has "16ch"
// or "テスト", the 8-channel file otherwise.
QString ExpectedWaveformFile(const QString& hardwareMode);

// Reads a generator data file into a generator page with the generator file reader and tells the
// module its play-out settings; false (after the reader's messages) when the file was not taken.
using PatternLoader = std::function<bool(AnalyzerState&, int page, const QString& path)>;
bool LoadTestPattern(AnalyzerState& state, int page, const QString& path);

// The test page's loop-back sequence: each tick of timTestSeq compares the last cycle's capture
// of page 1 with the expected waveform, then reconfigures the FPGA and starts the next cycle
// (page 0 capturing from its file, page 4 playing the pattern, page 1 capturing it), until the
// cycles are done, a difference is found or a test file is missing. The object owns the cycle
// count and the timer's handler; the state outlives it.
class TestSequence {
public:
    explicit TestSequence(AnalyzerState& state);
    ~TestSequence();
    TestSequence(const TestSequence&) = delete;
    TestSequence& operator=(const TestSequence&) = delete;

    // btnTestSeq: the first tick follows at once.
    void btnTestSeqClick();
    // One tick of timTestSeq.
    void timTestSeqTimer();

    int TestSeqNo() const { return m_testSeqNo; }
    bool running() const;
    // Whether the last run ended with "テストシーケンスの正常終了です。".
    bool passed() const { return m_passed; }
    // Cycles before the sequence ends well (500 unless changed; at least 1).
    void setCycleCount(int cycles);
    int cycleCount() const { return m_cycles; }
    // Replaces the generator file reader (tests).
    void setPatternLoader(PatternLoader loader) { m_loadPattern = std::move(loader); }
    // Called after the sequence has finished (well or not), once page 1 is the page shown.
    std::function<void()> finished;

private:
    void finish();
    bool startCycle();
    // When the instrument refuses commands (gone, not opened): logs kTestInstrumentLost, finishes
    // the sequence and answers true.
    bool instrumentLost();
    // Shows the compare errors of page 1 as the waveform can, or says how to see them.
    void showCompareErrors();
    // Sets page 1's interval to the generator's cell interval (the expected waveform's rate);
    // false (timer stopped, logged) when page 1 has none equal to it.
    bool sampleAtCellInterval();
    // Puts the expected waveform back into page 1's reference: a single capture makes itself the
    // page's reference when it ends, and comparing a capture with itself would find nothing.
    void restoreReference();
    // Reads a test file of the program folder into a page; false (timer stopped) when it is
    // missing or was not taken.
    bool loadAnalyzerFile(int page, const QString& name);
    bool fileMissing(const QString& name);

    AnalyzerState& m_state;
    ClockTimer& m_timTestSeq;
    int m_testSeqNo = 0;
    int m_cycles = kTestCycles;
    bool m_passed = false;
    // The expected waveform of page 1 as loaded (bit planes), or its reference record list as it
    // stood when the sequence started (compressed modules).
    BitPlanes m_expected;
    RecordList m_expectedRecords{32000};
    std::int32_t m_expectedCount = 0;
    std::int32_t m_expectedSamples = 0;
    std::int32_t m_expectedTrigger = 0;
    PatternLoader m_loadPattern = LoadTestPattern;
};

} // namespace seiran
