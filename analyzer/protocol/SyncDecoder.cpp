// Synchronous bit-serial decoding: data bits taken at the clock's chosen edges, grouped into parts.

#include "protocol/DecodeCommon.h"

#include "view/PageState.h"

namespace seiran {

// Reads every setting before any work; a missing or bad one returns false. Returning true means
// done, including when the user declines to show many edges.
bool RunSynchronous(Analysis& a)
{
    CommonSettings common;
    if (!ReadCommonSettings(a, false, common))
        return false;
    const ProtocolItem* clockItem = a.require(QStringLiteral("クロックCH"));
    if (!clockItem)
        return false;
    ChannelSetting clock;
    if (!ReadChannel(a, common, QStringLiteral("クロックCH"), *clockItem, clock))
        return false;
    if (clock.channel == 0) {
        a.log(QStringLiteral("クロックCHが空白です。"));
        return false;
    }
    const ProtocolItem* edgeItem = a.require(QStringLiteral("クロックエッジ"));
    if (!edgeItem)
        return false;
    const ProtocolItem* orderItem = a.require(QStringLiteral("MSB/LSBファースト"));
    if (!orderItem)
        return false;
    PartPrinter parts(a.settings, *a.env.log, a.sink);
    if (!parts.readParts(PartPrinter::Unit::Bits))
        return false;
    SampleRange range;
    if (!ReadSampleRange(a, common, range))
        return false;

    // The clock edges: the first sample at the chosen level after each change, up to the end.
    const bool falling = edgeItem->setting == u"Fall";
    // Only the clock bit is collected, so each change's levels is that bit alone.
    CollectTransitions(*common.page, clock.bit(), range.first, range.last, a.work.clock);
    std::vector<std::int32_t>& edges = a.work.edges;
    edges.clear();
    // A change to high is a rising edge: with falling false it is kept when levels is nonzero,
    // with falling true when it is zero.
    for (const Transition& t : a.work.clock.changes)
        if ((t.levels != 0) != falling)
            edges.push_back(t.position);
    // 2000 or more edges ask the user; cancelling ends with nothing printed, yet it is no failure.
    if (edges.size() >= 2000 && a.env.askOkCancel && !a.env.askOkCancel(kDisplayQuestion))
        return true;

    const std::uint64_t txBit = common.tx.bit();
    const std::uint64_t rxBit = common.rx.bit();
    // Both data channels are collected once; because edges ascend, LevelWalk only steps forward.
    CollectTransitions(*common.page, txBit | rxBit, range.first, range.last, a.work.data);
    LevelWalk data(a.work.data);
    AnalysisTimeText stamp = MakeTimeText(a, common, range);
    const bool lsb = orderItem->setting == u"LSB";

    // j is the 1-based number of the part being filled and cycles through the parts.
    int j = 1;
    int bits = 0;
    QString time;
    std::int64_t partStart = 0;
    for (const std::int32_t position : edges) {
        PartSet& p = parts.part(j);
        if (bits == 0) {
            time = stamp(position);
            partStart = position;
        }
        const std::uint64_t levels = data.at(position);
        // LSB first writes each bit at the top position (length − 1) and shifts right, so the
        // first bit ends at bit 0; MSB first writes at bit 0 and shifts left, so with length 8 the
        // first bit ends at bit 7.
        const std::uint64_t set = lsb ? std::uint64_t(1) << (p.length - 1) : 1U;
        if (levels & txBit)
            p.txValue |= set;
        if (levels & rxBit)
            p.rxValue |= set;
        if (++bits == p.length) {
            // The part's unit runs from its first clock edge to the edge of its last bit.
            const PartSpan span{partStart, position};
            // A direction is printed only when its channel mask is nonzero.
            if (txBit)
                parts.printBitPart(Direction::Tx, time, j, span);
            if (rxBit)
                parts.printBitPart(Direction::Rx, time, j, span);
            bits = 0;
            // j wraps: with 3 parts, 3 becomes 1. The next part's values are cleared because bits
            // are ORed in.
            j = j % parts.partCount() + 1;
            parts.part(j).txValue = 0;
            parts.part(j).rxValue = 0;
        } else if (lsb) {
            p.txValue >>= 1;
            p.rxValue >>= 1;
        } else {
            p.txValue <<= 1;
            p.rxValue <<= 1;
        }
    }
    return true;
}

} // namespace seiran
