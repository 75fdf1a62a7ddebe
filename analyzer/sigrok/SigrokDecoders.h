#pragma once

#include "annotation/Annotations.h"
#include "view/PageState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace seiran::sigrok {

// The protocol decoders of sigrok (libsigrokdecode and its Python decoders) as a second decode
// engine beside our own: the installed decoders, a decoder stack written as sigrok-cli writes it,
// and the decoding of an analyzer page into annotation rows.

struct DecoderChannel {
    QString id;   // "rx"
    QString name; // "RX"
    QString desc;
    bool optional = false;
};

struct DecoderOption {
    QString id;
    QString desc;
    QString defaultText; // the default as text ("115200", "none")
    QStringList values;  // the choices, when the decoder names them
};

struct DecoderInfo {
    QString id;       // "uart"
    QString name;     // "UART"
    QString longname; // "Universal Asynchronous Receiver/Transmitter"
    QString desc;
    QStringList inputs;  // "logic", or what a decoder under it must give ("uart")
    QStringList outputs;
    std::vector<DecoderChannel> channels; // required ones first, then the optional ones
    std::vector<DecoderOption> options;
    QStringList classes;                  // annotation class ids, by class index
};

// Loads the library and every installed decoder (once a process). False, with the reason, when
// it cannot.
bool LoadDecoders(QString* error = nullptr);
// The installed decoders, sorted by id (empty when they cannot be loaded).
const std::vector<DecoderInfo>& InstalledDecoders();
const DecoderInfo* FindDecoder(const QString& id);

// One decoder of a stack with its settings: channel assignments (rx=CH4) and options
// (baudrate=115200), as written.
struct StackEntry {
    QString decoder;
    std::vector<std::pair<QString, QString>> settings;
};
using Stack = std::vector<StackEntry>;

// A stack as sigrok-cli's -P takes it: decoders separated by ',', each "id:key=value:key=value";
// the first takes the samples, each later one what the one before it gives. nullopt, with the
// reason, for a text that is not one.
std::optional<Stack> ParseStack(const QString& text, QString* error);
// The stack back as text.
QString StackText(const Stack& stack);

// The channel of the page a setting names: "CH4" or "4" (channel index from 0, as the VCD export
// names the wires) or the name of a single-channel signal row. -1 when it names none.
int ChannelByName(const PageState& page, const QString& name);

// How a long decode reports: samples handed over so far and the total; false stops the decode.
using ProgressFn = std::function<bool(std::int64_t done, std::int64_t total)>;

struct DecodeOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error; // why it failed: an unknown decoder, a channel missing, what the decoder raised
    std::shared_ptr<AnnotationSet> annotations;
};

// Decodes samples 0 … total − 1 of an analyzer page (bit planes or the measured record list) with
// the stacks, sampled every intervalNs. The samples are handed to the library in its packed form,
// a chunk at a time, only the channels the stacks use. One annotation row a decoder row that got
// units. A decoder that raises is a failed decode with its message; nothing of a cancelled or
// failed decode is returned.
DecodeOutcome DecodePage(const PageState& page, double intervalNs, const std::vector<Stack>& stacks,
                         const ProgressFn& progress = {});

// The samples a decode walks: dataCount on bit-plane pages, the measured sample count otherwise.
std::int64_t PageSampleTotal(const PageState& page);

} // namespace seiran::sigrok
