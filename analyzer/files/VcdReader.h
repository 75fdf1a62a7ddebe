#pragma once

// Value Change Dumps (IEEE 1364) from other tools onto an analyzer page: wires and vectors up to
// 64 channels in all, any timescale, resampled onto the page's sampling interval.

#include "files/DataFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace seiran {

class AnalyzerState;

// One declared variable: its channels are firstChannel .. firstChannel + width - 1, bit i of a
// vector value (from its right end) on channel firstChannel + i.
struct VcdVariable {
    QString name;
    int width = 1;
    int firstChannel = 0;
};

// A level change of one channel at a time in femtoseconds.
struct VcdChange {
    std::int64_t timeFs = 0;
    int channel = 0;
    bool high = false;
};

// What a dump holds, or why it is refused (error set, with the line it is about).
struct VcdCapture {
    QString error;
    int errorLine = 0;          // from 1
    std::int64_t unitFs = 1;    // one time step of the dump
    int channels = 0;
    std::vector<VcdVariable> variables;
    std::vector<VcdChange> changes; // in time order; at one time the one-bit values gathered in channel order
    std::int64_t endFs = 0;         // the last time stamp
    std::int64_t lastChangeFs = 0;  // the time of the last change
    int skippedLine = 0;            // the first line with text outside the header's sections, 0: none
    QString skippedWord;            // its first word
};

// True for a name ending in ".vcd" or ".VCD".
bool IsVcdName(const QString& fileName);

// Reads a dump. Refused: a section the format does not have, a variable wider than the channels
// left (64 in all), a value for an identifier never declared, a time stamp beyond 2^62 fs or
// going back, a value that is not 0, 1, x or z. Text between the sections of the header is passed
// over (skippedLine says where the first of it is).
VcdCapture ParseVcd(QByteArrayView bytes);

// Opens a dump onto analyzer page `page` (0-3): the page keeps its channels, depth and interval;
// each sample takes the levels in effect at its time, and changes that fall between two samples
// are counted as lost edges and logged. Variables become rows (a vector a bus row in "HEX"). A
// refused dump is logged and leaves the page unchanged.
OpenResult OpenVcdBytes(AnalyzerState& state, int page, QByteArrayView bytes, const QString& fileName);

} // namespace seiran
