/*
 * Reads a module's captured memory from the instrument into a TransferWorkspace and then prepares
 * the analyzer page to show it. TransferCapture builds a MemoryReader and calls three steps in
 * order. preRead fetches the words that come before the memory (discarded entries and the pointer
 * word with trigger flag and positions). clearWorkspace zeroes the destination. readMemory picks
 * one of four read paths by device type, slot and firmware level, and a unit count from kUnitRows.
 * Every read goes through receive, which compares the command failure count with a snapshot taken
 * when the reader was made, so one failed read ends all loops and the page is left without data.
 * Compressed captures are then decoded, with cursors clamped and the view scrolled; bit-plane
 * captures are assembled and given a trigger position.
 */
#include "capture/Transfer.h"

#include "CommandCodes.h"
#include "capture/SampleDecoding.h"
#include "capture/TransferWorkspace.h"
#include "render/PageView.h"
#include "render/WaveMapping.h"
#include "core/AnalyzerState.h"
#include "view/PageTime.h"
#include "view/Pages.h"

#include <algorithm>
#include <array>
#include <span>

namespace seiran {

namespace {

// A 0x33 block of 2048 bytes holds 512 32-bit words, which are 512 packed records or 256 two-word
// entries.
constexpr int kBlockBytes = 2048;             // one 0x33 read
constexpr int kBlockWords = kBlockBytes / 4;
constexpr int kEntryBytes = 8;                // one 0x31 entry of a newer instrument
constexpr int kPacketBytes = 64;              // one 0x31 read of an older instrument
constexpr int kPacketWords = kPacketBytes / 4;
constexpr int kEntriesPerUnit = 8;
constexpr int kHeadReads = 8;
constexpr int kTrimBlockDiscards = 8;
// One block of the built-in newer path covers 16 units; one block of the version-two path covers
// 32.
constexpr int kUnitsPerNewerBlock = 16;
constexpr int kUnitsPerVersionTwoBlock = 32;

constexpr std::uint32_t kHeadEndCompressed = 0x80;  // status bit: no more head entries
// Bit 31 of pointer word 1 flags a trigger, and its low 24 bits carry p2.
constexpr std::uint32_t kTriggerFound = 0x80000000u; // pointer word 1
constexpr std::uint32_t kP2Bits = 0x00FFFFFFu;
// Added to p2 on ModuleTrimBlock modules.
constexpr std::uint32_t kTrimBlockP2Offset = 16;

// Progress lines appear on memories larger than these.
constexpr int kLargeMemory = 256000;
// Threshold for remote instruments, and for firmware level 1 on the version paths.
constexpr int kLargeRemoteMemory = 32000;

const QString kTransferStarted = QStringLiteral(" データ転送中です。");
const QString kTransferProgress = QStringLiteral(" データ転送 ");
const QString kTransferDone = QStringLiteral(" データ転送 100％");
const QString kNoData = QStringLiteral("データがありません。");

// ---- unit count

enum class Trim { Any, Both, BlockOnly, One };

// A row applies when the device type lies in [firstType, lastType], the slot is built-in or the
// row is not builtInOnly, and the module's trim flags pass trimMatches.
struct UnitRow {
    int firstType, lastType;
    bool builtInOnly;
    Trim trim;
    int add, divisor; // U = (dataCount + add) div divisor
};

// First matching row wins; no match: dataCount div 8.
constexpr UnitRow kUnitRows[] = {
    {10, 15, false, Trim::Both, 130, 64},
    {10, 15, false, Trim::BlockOnly, 129, 32},
    {10, 15, false, Trim::Any, 0, 8},
    {6, 6, true, Trim::Any, 0, 16},
    {9, 9, true, Trim::Any, 0, 16},
    {7, 8, true, Trim::Both, 130, 64},
    {7, 8, true, Trim::BlockOnly, 129, 32},
    {5, 5, true, Trim::One, 1, 16},
};

// Both needs both trim flags; BlockOnly needs TrimBlock without TrimOne; One needs only TrimOne;
// Any always passes.
bool trimMatches(Trim trim, const ModuleInfo& m)
{
    switch (trim) {
    case Trim::Both: return m.ModuleTrimBlock && m.ModuleTrimOne;
    case Trim::BlockOnly: return m.ModuleTrimBlock && !m.ModuleTrimOne;
    case Trim::One: return m.ModuleTrimOne;
    case Trim::Any: return true;
    }
    return false;
}

// Example: type 12 with both trim flags and dataCount 1000 matches the first row, giving (1000 +
// 130) / 64 = 17 units. Type 6 on a non-built-in slot skips every builtInOnly row and falls
// through to 1000 / 8 = 125. A negative dataCount counts as 0.
int unitCount(int deviceType, bool builtIn, const ModuleInfo& m, int dataCount)
{
    const int dc = std::max(dataCount, 0);
    for (const UnitRow& row : kUnitRows) {
        if (deviceType >= row.firstType && deviceType <= row.lastType && (builtIn || !row.builtInOnly)
            && trimMatches(row.trim, m))
            return (dc + row.add) / row.divisor;
    }
    return dc / 8;
}

// ---- read paths

enum class ReadPath { BuiltInNewer, VersionTwo, VersionOne, Packets };

// Types 10 and up use BuiltInNewer on built-in slots and Packets elsewhere. Types 6 to 9 with
// firmware level 2 or higher use VersionTwo on any slot; at lower levels they use VersionOne on
// built-in slots and Packets elsewhere. Every other type uses Packets.
ReadPath readPathFor(int deviceType, bool builtIn, int firmwareLevel)
{
    if (deviceType >= 10)
        return builtIn ? ReadPath::BuiltInNewer : ReadPath::Packets;
    if (deviceType >= 6 && deviceType <= 9) {
        if (firmwareLevel >= 2)
            return ReadPath::VersionTwo;
        return builtIn ? ReadPath::VersionOne : ReadPath::Packets;
    }
    return ReadPath::Packets;
}

struct ProgressRule {
    bool lines = false;     // the 10 % lines in the block loop
    bool finalLine = false; // the 100 % line after it
};

// Packets never logs progress and VersionOne always logs the 10 % lines. On BuiltInNewer, the
// lines and the final line go together. On VersionTwo, the final line can appear without the
// lines, for example with firmware level 1 and 100000 entries on a local instrument.
ProgressRule progressRule(ReadPath path, const DeviceState& device, int dataCount)
{
    const int v = device.FirmwareLevel();
    const bool large = dataCount > kLargeMemory;
    const bool remoteLarge = device.isRemote() && dataCount > kLargeRemoteMemory;
    const bool versionFinal = large || (v == 1 && dataCount > kLargeRemoteMemory) || remoteLarge;
    switch (path) {
    case ReadPath::BuiltInNewer: {
        // At firmware level 2 or above, AltTransferMode suppresses progress on large local
        // memories.
        const bool due = (v == 1 && large) || (v >= 2 && large && !device.AltTransferMode) || remoteLarge;
        return {due, due};
    }
    case ReadPath::VersionTwo: return {large || remoteLarge, versionFinal};
    case ReadPath::VersionOne: return {true, versionFinal};
    case ReadPath::Packets: return {};
    }
    return {};
}

// The progress lines of a block loop: each replaces the line before it.
class ProgressLines {
public:
    // Example: 100 blocks give m_last 99 and m_step 10, so lines appear before blocks 11, 21, …,
    // 91. They read 11*10/99 = 1 → "10％" up to 91*10/99 = 9 → "90％".
    ProgressLines(MessageLog& log, const QString& caption, int blocks, ProgressRule rule)
        : m_log(log)
        , m_caption(caption)
        , m_last(blocks - 1)
        , m_step(m_last / 10 + 1)
        , m_threshold(m_step)
        , m_rule(rule)
    {
    }

    void beforeBlock(int b)
    {
        // A single block (m_last 0) would divide by zero in the percentage, so no lines are drawn
        // for it.
        if (!m_rule.lines || b <= m_threshold || m_last <= 0)
            return;
        // Each progress line removes the last log line first, so only one progress line stays
        // visible.
        m_log.deleteLastLines(1);
        m_log.AddMessage(m_caption + kTransferProgress + QString::number(b * 10 / m_last) + QStringLiteral("0％"));
        m_threshold += m_step;
    }

    void finish()
    {
        if (!m_rule.finalLine)
            return;
        m_log.deleteLastLines(1);
        m_log.AddMessage(m_caption + kTransferDone);
    }

private:
    MessageLog& m_log;
    const QString& m_caption;
    int m_last;
    int m_step;
    int m_threshold;
    ProgressRule m_rule;
};

// low fills bits 0–31 and high fills bits 32–63.
std::uint64_t pairWord(std::uint32_t low, std::uint32_t high)
{
    return std::uint64_t(low) | std::uint64_t(high) << 32;
}

// One transfer: the page, its module and where the entries go. Placements beyond the
// workspace are dropped, whatever the unit count asked for.
class MemoryReader {
public:
    // m_failuresBefore is taken here, so failed() reports only reads issued through this reader.
    // The three spans are the workspace's buffers and are written in place.
    MemoryReader(AnalyzerState& state, TransferWorkspace& workspace, int page)
        : m_state(state)
        , m_page(state.pages[std::size_t(page)])
        , m_module(m_page.PageModule)
        , m_info(state.instrument.module(m_page.PageModule))
        , m_builtIn(m_page.PageModule >= kFirstBuiltInSlot)
        , m_compressed(m_info.ModuleCompressed)
        , m_wide(m_page.channelCount == 64)
        , m_caption(PageCaption(page))
        , m_values(workspace.rawValue())
        , m_counts(workspace.rawCount())
        , m_samples(workspace.workPlanesA())
        , m_failuresBefore(state.commands.failureCount())
    {
    }

    bool compressed() const { return m_compressed; }
    // Whether a read since the reader was made did not reach the instrument.
    bool failed() const
    {
        // An InterfaceError on the device also counts as a failure, even without a new failed
        // command.
        return m_state.commands.failureCount() != m_failuresBefore || m_state.device.InterfaceError;
    }
    const QString& caption() const { return m_caption; }

    // What comes before the memory: on compressed modules the discarded entries of trimmed ones
    // and the pointer word; on every ModuleTrimBlock module command 0x29.
    CompressedCapture preRead()
    {
        // On a failed read, the capture returns with only the fields filled so far; the caller
        // detects this through failed().
        const int type = m_state.device.DeviceType;
        CompressedCapture capture;
        capture.entries = m_page.dataCount;
        capture.trimBlock = m_info.ModuleTrimBlock;
        if (m_compressed) {
            // Newer instruments with ModuleTrimBlock first hand out 8 entries that are read and
            // thrown away before the pointer word.
            if (type >= 10 && m_info.ModuleTrimBlock) {
                std::array<std::uint32_t, 2> discarded{};
                for (int i = 0; i < kTrimBlockDiscards; ++i)
                    if (!receive(cmd::kCapturedEntries, kEntryBytes, discarded))
                        return capture;
            }
            // Older instruments with early firmware keep no pointer word: no trigger then.
            if (!(type >= 6 && type <= 9 && m_state.device.FirmwareLevel() <= 2)) {
                std::array<std::uint32_t, 2> pointer{};
                if (!receive(cmd::kPointerWord, 8, pointer))
                    return capture;
                // Example: pointer[1] = 0x80000100 on a ModuleTrimBlock module gives triggerFound
                // true and p2 = 0x100 + 16 = 272.
                capture.triggerFound = (pointer[1] & kTriggerFound) != 0;
                capture.p1 = pointer[0];
                capture.p2 = (pointer[1] & kP2Bits) + (m_info.ModuleTrimBlock ? kTrimBlockP2Offset : 0);
            }
        }
        // Sent for every ModuleTrimBlock module, compressed or not, after the pointer word and
        // before any memory read.
        if (m_info.ModuleTrimBlock) {
            const std::array<std::uint32_t, 2> zero{};
            m_state.commands.SendCommand(m_module, cmd::kPrepareTrimmedRead, 8, zero);
        }
        return capture;
    }

    // Entries not delivered read as invalid records or L samples, never as a previous capture.
    void clearWorkspace()
    {
        if (m_compressed) {
            // The clamp keeps a negative or oversized dataCount inside the count array. Only
            // counts are zeroed; values are left as they were.
            const std::size_t n = std::size_t(std::clamp(m_page.dataCount, 0, TransferWorkspace::kRawEntries));
            std::fill_n(m_counts.begin(), n, 0U);
        } else {
            std::fill(m_samples.begin(), m_samples.end(), 0U);
        }
    }

    void readMemory()
    {
        // Skips all memory reads if preRead already hit a failure.
        if (failed())
            return;
        const DeviceState& device = m_state.device;
        const ReadPath path = readPathFor(device.DeviceType, m_builtIn, device.FirmwareLevel());
        const int units = unitCount(device.DeviceType, m_builtIn, m_info, m_page.dataCount);
        const ProgressRule rule = progressRule(path, device, m_page.dataCount);
        switch (path) {
        case ReadPath::BuiltInNewer: readBuiltInNewer(units, rule); break;
        case ReadPath::VersionTwo: readVersionTwo(units, rule); break;
        case ReadPath::VersionOne: readVersionOne(units, rule); break;
        case ReadPath::Packets: ReadPackets(units); break;
        }
    }

private:
    // False once any read has failed: the loops stop there instead of waiting out a time-out for
    // every block of a memory that can no longer arrive.
    bool receive(int code, int bytes, std::span<std::uint32_t> dest)
    {
        // Even a failure from a read before this one makes it return false, because failed()
        // compares against the snapshot taken at construction.
        m_state.commands.ReceiveData(m_module, code, bytes, dest);
        return !failed();
    }

    void putSample(std::size_t i, std::uint64_t word)
    {
        if (i < m_samples.size())
            m_samples[i] = word;
    }
    void putRecord(std::size_t i, std::uint64_t value, std::uint32_t count)
    {
        // Index bounded by the count array's size; values and counts share the same index.
        if (i < m_counts.size()) {
            m_values[i] = value;
            m_counts[i] = count;
        }
    }
    void putPacked(std::size_t i, std::uint32_t record)
    {
        putRecord(i, packedRecordValue(record), packedRecordCount(record));
    }

    // Word j of the block goes to entry `base` + j: packed records or 32-channel sample words.
    void placeWords(std::size_t base, std::span<const std::uint32_t> words)
    {
        for (std::size_t j = 0; j < words.size(); ++j) {
            if (m_compressed)
                putPacked(base + j, words[j]);
            else
                putSample(base + j, words[j]);
        }
    }

    void readBuiltInNewer(int units, ProgressRule rule)
    {
        // Head entries: what the module still held back when the capture ended.
        int head = 0;
        for (int h = 0; h < kHeadReads; ++h) {
            std::array<std::uint32_t, 2> status{};
            if (!receive(cmd::kModuleStatus, 8, status))
                return;
            // Compressed modules signal the end with status bit 0x80; others signal it when bits
            // 8–10 of the status word are all zero.
            const bool end = m_compressed ? (status[0] & kHeadEndCompressed) != 0 : ((status[0] >> 8) & 7U) == 0;
            if (end)
                break;
            std::array<std::uint32_t, 2> entry{};
            if (!receive(cmd::kCapturedEntries, kEntryBytes, entry))
                return;
            if (m_compressed) {
                // A compressed head entry gives two packed records, so head entry h fills records
                // 2h and 2h+1.
                putPacked(std::size_t(2 * head), entry[0]);
                putPacked(std::size_t(2 * head + 1), entry[1]);
            } else {
                putSample(std::size_t(head), pairWord(entry[0], entry[1]));
            }
            ++head;
        }

        // Whole blocks only: units / 16 truncates, so 40 units read 2 blocks.
        const int blocks = units / kUnitsPerNewerBlock;
        ProgressLines progress(m_state.log, m_caption, blocks, rule);
        std::array<std::uint32_t, kBlockWords> block{};
        for (int b = 0; b < blocks; ++b) {
            progress.beforeBlock(b);
            if (!receive(cmd::kMemoryBlock, kBlockBytes, block))
                return;
            if (m_compressed) {
                // Example: with 3 head entries, block 1 starts at record 512 + 6 = 518, after the
                // records the head entries filled.
                placeWords(std::size_t(kBlockWords) * std::size_t(b) + std::size_t(2 * head), block);
            } else {
                // Uncompressed, each block gives 256 64-bit samples from word pairs, placed after
                // the head samples.
                const std::size_t base = std::size_t(kBlockWords / 2) * std::size_t(b) + std::size_t(head);
                for (std::size_t j = 0; j < kBlockWords / 2; ++j)
                    putSample(base + j, pairWord(block[2 * j], block[2 * j + 1]));
            }
        }
        progress.finish();
    }

    void readVersionTwo(int units, ProgressRule rule)
    {
        // Rounds up: 64 units read 2 blocks and 65 read 3.
        const int blocks = (units - 1) / kUnitsPerVersionTwoBlock + 1;
        ProgressLines progress(m_state.log, m_caption, blocks, rule);
        std::array<std::uint32_t, kBlockWords> block{};
        for (int b = 0; b < blocks; ++b) {
            progress.beforeBlock(b);
            const std::size_t pairs = std::size_t(b) * (kBlockWords / 2);
            if (m_builtIn) {
                if (!receive(cmd::kMemoryBlock, kBlockBytes, block))
                    return;
                placeWords(std::size_t(b) * kBlockWords, block);
            } else if (m_compressed && m_wide) {
                // A 64-channel compressed block arrives as two reads. Each read has 128 four-word
                // records: a two-word value, a count word and a fourth word left unused. Together
                // they fill the 256 entries starting at pairs.
                for (std::size_t half = 0; half < 2; ++half) {
                    if (!receive(cmd::kMemoryBlock, kBlockBytes, block))
                        return;
                    const std::size_t base = pairs + half * (kBlockWords / 4);
                    for (std::size_t j = 0; j < kBlockWords / 4; ++j)
                        putRecord(base + j, pairWord(block[4 * j], block[4 * j + 1]), block[4 * j + 2]);
                }
            } else {
                if (!receive(cmd::kMemoryBlock, kBlockBytes, block))
                    return;
                // Here each word pair is one entry: value and count for compressed modules, or a
                // sample word whose second word is dropped.
                for (std::size_t j = 0; j < kBlockWords / 2; ++j) {
                    if (m_compressed)
                        putRecord(pairs + j, block[2 * j], block[2 * j + 1]);
                    else
                        putSample(pairs + j, block[2 * j]);
                }
            }
        }
        progress.finish();
    }

    void readVersionOne(int units, ProgressRule rule)
    {
        // Progress counts units here, since each unit is its own 64-byte read of 16 words.
        ProgressLines progress(m_state.log, m_caption, units, rule);
        std::array<std::uint32_t, kPacketWords> packet{};
        for (int u = 0; u < units; ++u) {
            progress.beforeBlock(u);
            if (!receive(cmd::kCapturedEntries, kPacketBytes, packet))
                return;
            placeWords(std::size_t(u) * kPacketWords, packet);
        }
        progress.finish();
    }

    // Eight entries a unit, read entry by entry (newer instruments) or eight at once.
    void ReadPackets(int units)
    {
        // Devices of type 10 and above deliver one 8-byte entry per read; older ones deliver 8
        // entries in one 64-byte packet.
        const bool newer = m_state.device.DeviceType >= 10;
        const bool quads = m_compressed && m_wide;
        for (int u = 0; u < units; ++u) {
            const std::size_t first = std::size_t(u) * kEntriesPerUnit;
            if (newer) {
                for (std::size_t e = 0; e < kEntriesPerUnit; ++e) {
                    std::array<std::uint32_t, 2> entry{};
                    if (!receive(cmd::kCapturedEntries, kEntryBytes, entry))
                        return;
                    // On 64-channel compressed modules, each record takes two entry reads: the
                    // value pair, then a read whose first word is the count.
                    if (quads) {
                        std::array<std::uint32_t, 2> countEntry{};
                        if (!receive(cmd::kCapturedEntries, kEntryBytes, countEntry))
                            return;
                        putRecord(first + e, pairWord(entry[0], entry[1]), countEntry[0]);
                    } else {
                        placeEntry(first + e, entry[0], entry[1]);
                    }
                }
            } else if (quads) {
                std::array<std::uint32_t, kPacketWords> packet{};
                // Older 64-channel compressed modules use two 64-byte packets per unit, each with
                // four records of four words, to fill the unit's 8 entries.
                for (std::size_t half = 0; half < 2; ++half) {
                    if (!receive(cmd::kCapturedEntries, kPacketBytes, packet))
                        return;
                    for (std::size_t q = 0; q < 4; ++q)
                        putRecord(first + 4 * half + q, pairWord(packet[4 * q], packet[4 * q + 1]), packet[4 * q + 2]);
                }
            } else {
                std::array<std::uint32_t, kPacketWords> packet{};
                if (!receive(cmd::kCapturedEntries, kPacketBytes, packet))
                    return;
                for (std::size_t e = 0; e < kEntriesPerUnit; ++e)
                    placeEntry(first + e, packet[2 * e], packet[2 * e + 1]);
            }
        }
    }

    // A two-word entry: a record pair, or a 32-channel sample word and a word not used.
    void placeEntry(std::size_t i, std::uint32_t first, std::uint32_t second)
    {
        if (m_compressed)
            putRecord(i, first, second);
        else
            putSample(i, first);
    }

    AnalyzerState& m_state;
    PageState& m_page;
    int m_module;
    const ModuleInfo& m_info;
    bool m_builtIn;
    bool m_compressed;
    bool m_wide;
    QString m_caption;
    std::span<std::uint64_t> m_values;
    std::span<std::uint32_t> m_counts;
    std::span<std::uint64_t> m_samples;
    std::uint32_t m_failuresBefore;
};

// ---- the page after the transfer

// Where the trigger sample lands in a bit-plane capture, by the position the page asked for.
// Modules of version 5.3 and 5.4 take any other text as the right edge, the others as the left.
int bitPlaneTriggerPosition(const PageState& page, const ModuleInfo& m)
{
    // Sampling-enable and edge-sampling modules fill the memory, so the trigger sample is the
    // first one.
    if (m.ModuleSamplingEnable || m.ModuleEdgeSampling)
        return 0; // the capture just fills the memory
    enum Edge { Left, Centre, Right };
    struct Row {
        const char16_t* text;
        Edge edge;
    };
    static constexpr Row kRows[] = {{u"左", Left}, {u"中央", Centre}, {u"右", Right}};
    // Default edge when triggerText[0] matches none of the three position texts.
    Edge edge = m.wantsRandomStartWord() ? Right : Left;
    for (const Row& row : kRows)
        if (page.triggerText[0] == QStringView(row.text))
            edge = row.edge;
    // Example: dataCount 1000 puts the centre at 500 and the right edge at 999; dataCount 0 gives
    // 0 for every edge.
    const int dc = std::max(page.dataCount, 0);
    switch (edge) {
    case Left: return 0;
    case Centre: return dc / 2;
    case Right: return std::max(dc - 1, 0);
    }
    return 0;
}

// The time measurement comes first, so sampleCount is current when the four cursors are clamped to
// it.
void finishCompressedPage(AnalyzerState& state, PageState& page, int pageIndex)
{
    MeasureTime(page, state.intervalText(pageIndex));
    for (std::int32_t* cursor : {&page.cursorA, &page.cursorB, &page.cursorC, &page.cursorD})
        *cursor = std::min(*cursor, page.sampleCount);
    // A new capture is shown at the place the last one was.
    ScrollToSample(page, state.pageViews[std::size_t(pageIndex)], std::int64_t(page.centreSample) + page.recTriggerSample);
}

} // namespace

// Uses the workspace held in the state.
bool TransferCapture(AnalyzerState& state, int page, std::uint32_t statusWord)
{
    return TransferCapture(state, state.transferWorkspace, page, statusWord);
}

// Returns false only for a non-analyzer page or a failed transfer. A capture that decodes to
// nothing still returns true, with hasData false.
bool TransferCapture(AnalyzerState& state, TransferWorkspace& workspace, int page, std::uint32_t statusWord)
{
    if (!IsAnalyzerPage(page))
        return false;
    PageState& p = state.pages[std::size_t(page)];
    // The reader's failure snapshot is taken here, before any command of this transfer is sent.
    MemoryReader reader(state, workspace, page);
    state.log.AddMessage(reader.caption() + kTransferStarted);
    p.hasCompareResult = false;
    // The samples the whole-data view was laid out for are being replaced.
    ClearWholeViewCaches(state.pageViews[std::size_t(page)]);
    p.annotations.reset(); // the units decoded from the last capture

    // Order matters: the pre-read words come before the memory on the instrument. Clearing must
    // precede readMemory, so that entries not read stay zero.
    const CompressedCapture capture = reader.preRead();
    reader.clearWorkspace();
    reader.readMemory();
    if (reader.failed()) {
        // Whatever arrived is not the capture: the page shows none rather than a part of it, or
        // zeros where the rest should be.
        state.log.AddMessage(reader.caption() + QString::fromUtf16(kTransferFailedText));
        // Marking the page without data keeps any partial or stale workspace contents from being
        // shown.
        p.hasData = false;
        return false;
    }

    const ModuleInfo& m = state.instrument.module(p.PageModule);
    if (reader.compressed()) {
        if (!DecodeCompressedCapture(workspace, p, capture)) {
            state.log.AddMessage(kNoData);
            p.hasData = false;
            return true;
        }
        finishCompressedPage(state, p, page);
    } else {
        BitPlaneCapture layout;
        layout.channelCount = p.channelCount;
        layout.dataCount = p.dataCount;
        layout.trimOne = m.ModuleTrimOne;
        layout.trimBlock = m.ModuleTrimBlock;
        layout.status = statusWord;
        layout.keepEnabledSamples = m.ModuleSamplingEnable || m.ModuleEdgeSampling;
        // The shift is derived from device type, hardware mode and dataCount.
        layout.startUpShift = StartUpShift(state.device.DeviceType, state.instrument.HardwareMode, false, p.dataCount);
        AssembleBitPlanes(workspace, p.sampleBits, layout);
        p.triggerPosition = bitPlaneTriggerPosition(p, m);
    }
    p.hasData = true;
    return true;
}

} // namespace seiran
