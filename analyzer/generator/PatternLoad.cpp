/*
 * Sends a generator page's pattern, its per-channel bit planes, to the page's module.
 * LoadGeneratorPattern chooses the transfer from the device (remote or USB, generation,
 * AltTransferMode, firmware level) and the page depth. Every transfer first builds cell words with
 * GatherCellWords, one bit per channel for each cell. It then sends them through Loader to the
 * page's module, either as entries of a cell word and a zero word or as words packing two or four
 * cells. The packed transfer serves deep pages on older instruments. It is skipped while
 * GenUploaded holds, and it reports its progress by rewriting its log line.
 */
#include "generator/PatternLoad.h"

#include "CommandCodes.h"
#include "core/AnalyzerState.h"
#include "view/Pages.h"

#include <algorithm>
#include <array>
#include <bit>

namespace seiran {

namespace {

constexpr int kEntryWords = 2;          // a cell word, then a zero word
constexpr int kSixteenEntries = 16;     // 0xAB
constexpr int kRemoteEntries = 128;     // 0xA9
constexpr int kA6Words = 8;             // 0xA6
constexpr int kRemoteBlockWords = 256;  // 0xAA, 1024 bytes
// Size of the gather buffer; longer patterns go out in chunks of this many cells.
constexpr int kGatherCells = 1024;      // the largest block gathered at once

const QString kTransferring = QStringLiteral(" データ転送中です。");
const QString kTransferProgress = QStringLiteral(" データ転送 ");

// Bundles the state, page and module so the helpers send every command to the page's own module.
struct Loader {
    AnalyzerState& state;
    const PageState& page;
    int module;

    void send(int code, int byteCount, std::span<const std::uint32_t> words) const
    {
        state.commands.SendCommand(module, code, byteCount, words);
    }
};

// Entries (cell word, zero word) of `cells` into `out`, which is 2 × cells.size() words.
void toEntries(std::span<const std::uint32_t> cells, std::span<std::uint32_t> out)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out[2 * i] = cells[i];
        out[2 * i + 1] = 0;
    }
}

// USB: one 0xA2 a cell.
void loadCellByCell(const Loader& l, int cells)
{
    std::array<std::uint32_t, kGatherCells> words{};
    for (int first = 0; first < cells; first += kGatherCells) {
        // The last chunk is shorter: 2500 cells give 1024, 1024 and 452.
        const int count = std::min(kGatherCells, cells - first);
        GatherCellWords(l.page, first, std::span(words.data(), std::size_t(count)));
        for (int i = 0; i < count; ++i) {
            const std::array<std::uint32_t, kEntryWords> entry{words[std::size_t(i)], 0};
            l.send(cmd::kGenPatternEntry, 8, entry);
        }
    }
}

// USB, built-in modules with the alternative transfer: 0xAB with 16 entries.
void loadSixteenAtATime(const Loader& l, int cells)
{
    std::array<std::uint32_t, kSixteenEntries> words{};
    std::array<std::uint32_t, kSixteenEntries * kEntryWords> entries{};
    // The block count is cells / 16 rounded down; 256 cells give 16 commands of 128 bytes each.
    for (int block = 0; block < cells / kSixteenEntries; ++block) {
        GatherCellWords(l.page, block * kSixteenEntries, words);
        toEntries(words, entries);
        l.send(cmd::kGenSixteenEntries, int(entries.size() * 4), entries);
    }
}

// Remote: 0xA9 with up to 128 entries; up to 128 cells go as one command of their length.
void loadRemoteEntries(const Loader& l, int cells)
{
    std::array<std::uint32_t, kRemoteEntries> words{};
    std::array<std::uint32_t, kRemoteEntries * kEntryWords> entries{};
    // Up to 128 cells go in one command sized to them (100 cells: 800 bytes). Beyond that, blocks
    // of 128 are sent, cells / 128 of them, so 1024 cells give 8 commands.
    const int perBlock = cells <= kRemoteEntries ? cells : kRemoteEntries;
    const int blocks = cells <= kRemoteEntries ? 1 : cells / kRemoteEntries;
    for (int block = 0; block < blocks; ++block) {
        const auto part = std::span(words.data(), std::size_t(perBlock));
        GatherCellWords(l.page, block * perBlock, part);
        const auto out = std::span(entries.data(), std::size_t(perBlock * kEntryWords));
        toEntries(part, out);
        l.send(cmd::kGenEntriesRemote, perBlock * 8, out);
    }
}

// One packed block: 256 cells as 128 two-cell entries, or 1024 cells as 256 four-cell words.
void sendPackedBlock(const Loader& l, int block, bool fourCells, std::span<std::uint32_t, kGatherCells> cells)
{
    const int blockCells = fourCells ? 1024 : 256;
    const auto cellPart = cells.first(std::size_t(blockCells));
    // Only the first blockCells of the 1024-cell buffer are filled.
    GatherCellWords(l.page, block * blockCells, cellPart);
    std::array<std::uint32_t, kRemoteBlockWords> words{};
    const int channels = l.page.channelCount;
    if (fourCells) {
        // Four cells per word, each shifted by a multiple of the channel count: 1024 cells become
        // 256 words, and with 8 channels the cells sit at bits 0, 8, 16 and 24.
        PackCellWords(cellPart, channels, 4, words);
        if (l.state.device.isRemote()) {
            l.send(cmd::kGenPackedBlockRemote, 1024, words);
            return;
        }
        // USB splits the 256 words into 32 commands of 8 words (32 bytes).
        for (int k = 0; k < kRemoteBlockWords; k += kA6Words)
            l.send(cmd::kGenPackedWords, kA6Words * 4, std::span(words).subspan(std::size_t(k), kA6Words));
        return;
    }
    // Two cells per word: 256 cells become 128 words, widened to 256 entry words. These go as one
    // 1024-byte command when remote, or as 128 eight-byte entry commands over USB.
    std::array<std::uint32_t, 128> packed{};
    PackCellWords(cellPart, channels, 2, packed);
    toEntries(packed, words);
    if (l.state.device.isRemote()) {
        l.send(cmd::kGenPackedBlockRemote, 1024, words);
        return;
    }
    for (int k = 0; k < kRemoteBlockWords; k += kEntryWords)
        l.send(cmd::kGenPatternEntry, 8, std::span(words).subspan(std::size_t(k), kEntryWords));
}

void loadPacked(const Loader& l, const QString& caption)
{
    // Firmware level 2 or above packs four cells per word, in blocks of 1024 cells; lower levels
    // pack two, in blocks of 256.
    const bool fourCells = l.state.device.FirmwareLevel() >= 2;
    const int blocks = l.page.dataCount / (fourCells ? 1024 : 256);
    // Only the slow two-cell load reports its progress, replacing its line as it goes.
    const bool progress = !fourCells;
    // The progress line is rewritten each time the block passes the next tenth. With 128 blocks,
    // next starts at 12: block 13 shows 10% (13*100/128) and raises next to 24.
    int next = blocks / 10;
    std::array<std::uint32_t, kGatherCells> cells{};
    for (int block = 0; block < blocks; ++block) {
        if (progress && block > next) {
            // Replaces the last log line; the first time, that is the transfer notice
            // LoadGeneratorPattern added just before.
            l.state.log.deleteLastLines(1);
            l.state.log.AddMessage(caption + kTransferProgress + QString::number(block * 100 / blocks) + QStringLiteral("％"));
            next += blocks / 10;
        }
        sendPackedBlock(l, block, fourCells, cells);
    }
    if (progress) {
        l.state.log.deleteLastLines(1);
        l.state.log.AddMessage(caption + kTransferProgress + QStringLiteral("100％"));
    }
}

} // namespace

void GatherCellWords(const PageState& page, int first, std::span<std::uint32_t> out)
{
    // Zeroing comes first, so the early return still leaves all-zero words.
    std::fill(out.begin(), out.end(), 0u);
    const int count = int(out.size());
    // A request reaching past kMaxSamples returns only zeros.
    if (first < 0 || count == 0 || first + count > kMaxSamples)
        return;
    // The clamp keeps each channel's bit, 1 << c, inside a 32-bit word.
    const int channels = std::clamp(page.channelCount, 0, kMaxCellWordChannels);
    for (int c = 0; c < channels; ++c) {
        const auto words = page.sampleBits.words(c);
        const std::uint32_t bit = 1u << c;
        for (int i = 0; i < count;) {
            const int index = first + i;
            const int shift = index % 64;
            // Each step takes the rest of the current 64-bit word or the remaining cells,
            // whichever is fewer. first 60, count 10 gives a step of 4 cells (shift 60), then one
            // of 6 (shift 0).
            const int span = std::min(64 - shift, count - i);
            std::uint64_t w = words[std::size_t(index / 64)] >> shift;
            if (span < 64)
                w &= (std::uint64_t(1) << span) - 1;
            // Each pass clears the lowest set bit; countr_zero gives that cell's offset within the
            // step.
            for (; w != 0; w &= w - 1)
                out[std::size_t(i + std::countr_zero(w))] |= bit;
            i += span;
        }
    }
}

void PackCellWords(std::span<const std::uint32_t> cells, int channelCount, int cellsPerWord,
                   std::span<std::uint32_t> words)
{
    // The special case avoids shifting by 32 when the channel count fills the word.
    const std::uint32_t mask = channelCount >= 32 ? ~0u : (1u << channelCount) - 1;
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::uint32_t w = 0;
        for (int j = 0; j < cellsPerWord; ++j) {
            const std::size_t cell = k * std::size_t(cellsPerWord) + std::size_t(j);
            const int shift = j * channelCount;
            // Cells past the end of cells, or whose shift would reach bit 32, add nothing to the
            // word.
            if (cell < cells.size() && shift < 32)
                w |= (cells[cell] & mask) << shift;
        }
        words[k] = w;
    }
}

void LoadGeneratorPattern(AnalyzerState& state, int page)
{
    PageState& p = state.pages[std::size_t(page)];
    const Loader loader{state, p, p.PageModule};
    const QString caption = PageCaption(page);
    const DeviceState& device = state.device;
    const int cells = std::clamp(p.GenDataCount, 0, kMaxSamples);

    // Newer instruments and pages shallower than kLargePatternDepth get an entry transfer on every
    // run; the rest use the packed transfer.
    if (device.isNewerGeneration() || p.dataCount < kLargePatternDepth) {
        state.log.AddMessage(caption + kTransferring);
        if (device.isRemote())
            loadRemoteEntries(loader, cells);
        else if (device.isNewerGeneration() && p.PageModule >= kFirstBuiltInSlot && device.AltTransferMode)
            loadSixteenAtATime(loader, cells);
        else
            loadCellByCell(loader, cells);
        return;
    }
    // A packed pattern already sent successfully is not sent again.
    if (p.GenUploaded)
        return;
    const std::array<std::uint32_t, 2> zero{};
    state.commands.SendCommand(p.PageModule, cmd::kGenLoadFraming, 8, zero);
    state.log.AddMessage(caption + kTransferring);
    // Any growth in the command failure count during the load leaves GenUploaded false.
    const std::uint32_t failuresBefore = state.commands.failureCount();
    loadPacked(loader, caption);
    // A load that did not get through is sent again by the next run.
    p.GenUploaded = state.commands.failureCount() == failuresBefore;
}

} // namespace seiran
