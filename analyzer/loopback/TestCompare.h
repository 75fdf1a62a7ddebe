#pragma once

namespace seiran {

class AnalyzerState;

// The waveform comparison of the self-test on an analyzer page, against the reference the
// sequence loaded: the first kTestCompareSamples samples (bit planes) or records (compressed
// pages). Logs the first difference with its time, as the test page reports it, and returns
// true when the capture agrees with the reference.
inline constexpr int kTestCompareSamples = 32000;

// Bit planes: channels 0 to channelCount - 1 of sampleBits against referenceBits over the first
// kTestCompareSamples samples (fewer when the page holds fewer); compareErrorBits is 1 exactly
// where they differ. The first difference in sample order (lowest channel first) logs
// "波形比較エラー 時刻=<time from the trigger> CH=<channel counted from 1>".
bool CompareTestPlanes(AnalyzerState& state, int page);

// Record lists: value and run length of the first kTestCompareSamples display records against
// the reference list; a record only one list has differs. The first difference logs the time of
// the record, its values and runs, and both trigger samples (three lines).
bool CompareTestRecords(AnalyzerState& state, int page);

// The one of the two the page's module needs.
bool CompareTestCapture(AnalyzerState& state, int page);

} // namespace seiran
