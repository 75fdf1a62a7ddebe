/*
 * Runs sigrok protocol decoders over the samples of a captured page and turns their output into
 * rows of annotations. The shared library is opened with dlopen only on first need: library()
 * loads it once into srdApi, starts it, and keeps a sorted, Qt-owned description of every
 * installed decoder. ParseStack turns text such as "uart:rx=CH4,modbus" into stacks. DecodePage
 * opens a session, builds each stack with buildStack, which maps page channels to bit positions in
 * a shared `used` list, then feeds the samples in chunks through SampleFeed. Annotations come back
 * through onAnnotation into a shared AnnotationSet, and library log lines at error level go into
 * the running decode's error list through g_errors, so only one decode runs at a time.
 */
#include "sigrok/SigrokDecoders.h"

#include <libsigrokdecode/libsigrokdecode.h>

#include <QHash>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

namespace seiran::sigrok {

namespace {

// Samples per session_send call, 65536; progress is also asked once before each such chunk.
constexpr std::int64_t kChunkSamples = 1 << 16;

// Library strings may be null; a null pointer becomes an empty QString instead of being read.
QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// ---- the library, opened on first use

// libsigrokdecode, and the Python run-time behind it, is opened when a decode or the decoder list
// first needs it rather than when the program starts: most runs never decode with sigrok, and
// loading Python alone costs more than the rest of a command's start-up.
struct Api {
    // decltype gives each field the exact signature declared in the library header, so calls are
    // type-checked even though the address comes from dlsym.
    decltype(&::srd_decoder_get_by_id) decoder_get_by_id = nullptr;
    decltype(&::srd_decoder_list) decoder_list = nullptr;
    decltype(&::srd_decoder_load_all) decoder_load_all = nullptr;
    decltype(&::srd_init) init = nullptr;
    decltype(&::srd_inst_channel_set_all) inst_channel_set_all = nullptr;
    decltype(&::srd_inst_new) inst_new = nullptr;
    decltype(&::srd_inst_stack) inst_stack = nullptr;
    decltype(&::srd_log_callback_set) log_callback_set = nullptr;
    decltype(&::srd_log_loglevel_set) log_loglevel_set = nullptr;
    decltype(&::srd_pd_output_callback_add) pd_output_callback_add = nullptr;
    decltype(&::srd_session_destroy) session_destroy = nullptr;
    decltype(&::srd_session_metadata_set) session_metadata_set = nullptr;
    decltype(&::srd_session_new) session_new = nullptr;
    decltype(&::srd_session_send) session_send = nullptr;
    decltype(&::srd_session_start) session_start = nullptr;
    decltype(&::srd_session_terminate_reset) session_terminate_reset = nullptr;
    decltype(&::srd_strerror) strerror = nullptr;
};
Api srdApi; // filled by openLibrary() before any other use

// Opens the library and finds its functions; false, with the reason, when it cannot. Global, so
// that the Python extension modules the decoders import find the Python run-time's symbols.
bool openLibrary(QString& error)
{
    // RTLD_NOW resolves every symbol of the library at open time, so an unresolved dependency
    // fails here instead of at a later call.
    void* handle = dlopen(SEIRAN_SIGROKDECODE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        error = QStringLiteral("libsigrokdecode could not be loaded: %1").arg(text(dlerror()));
        return false;
    }
    QString missing;
    // Casts the dlsym result to the field's own pointer type and records the name of a symbol that
    // is absent.
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function)
            missing = text(name);
        return function != nullptr;
    };
    // The && chain stops at the first missing symbol, so `missing` names just that one; the
    // leading true only lets every line start with &&.
    const bool found = true
        && find(srdApi.decoder_get_by_id, "srd_decoder_get_by_id")
        && find(srdApi.decoder_list, "srd_decoder_list")
        && find(srdApi.decoder_load_all, "srd_decoder_load_all")
        && find(srdApi.init, "srd_init")
        && find(srdApi.inst_channel_set_all, "srd_inst_channel_set_all")
        && find(srdApi.inst_new, "srd_inst_new")
        && find(srdApi.inst_stack, "srd_inst_stack")
        && find(srdApi.log_callback_set, "srd_log_callback_set")
        && find(srdApi.log_loglevel_set, "srd_log_loglevel_set")
        && find(srdApi.pd_output_callback_add, "srd_pd_output_callback_add")
        && find(srdApi.session_destroy, "srd_session_destroy")
        && find(srdApi.session_metadata_set, "srd_session_metadata_set")
        && find(srdApi.session_new, "srd_session_new")
        && find(srdApi.session_send, "srd_session_send")
        && find(srdApi.session_start, "srd_session_start")
        && find(srdApi.session_terminate_reset, "srd_session_terminate_reset")
        && find(srdApi.strerror, "srd_strerror");
    if (!found)
        error = QStringLiteral("libsigrokdecode could not be loaded: it has no %1").arg(missing);
    return found;
}

// The one-time load result: loaded is true only when the library opened, started and listed at
// least one decoder; otherwise error holds the reason.
struct Library {
    bool loaded = false;
    QString error;
    std::vector<DecoderInfo> decoders;
};

// Messages of the library at error level, kept for the decode that is running (one at a time).
std::mutex g_logMutex;
// Points at the running decode's error list, or is null between decodes, in which case logged
// lines are dropped; DecodePage sets and clears it under g_logMutex.
QStringList* g_errors = nullptr;

// Lines numbered above SRD_LOG_ERR (the less severe levels) are ignored. The line is formatted
// outside the lock and trimmed so its trailing newline does not reach the message.
int logToErrors(void*, int level, const char* format, va_list args)
{
    if (level > SRD_LOG_ERR)
        return SRD_OK;
    char* line = g_strdup_vprintf(format, args);
    {
        const std::lock_guard lock(g_logMutex);
        if (g_errors)
            g_errors->append(QString::fromUtf8(line).trimmed());
    }
    g_free(line);
    return SRD_OK;
}

// Strings come back as is, int64 as decimal (115200 gives "115200"), doubles with up to 12
// significant digits, and any other type in GVariant's printed form; null gives an empty string.
QString variantText(GVariant* v)
{
    if (!v)
        return {};
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
        return text(g_variant_get_string(v, nullptr));
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT64))
        return QString::number(qlonglong(g_variant_get_int64(v)));
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_DOUBLE))
        return QString::number(g_variant_get_double(v), 'g', 12);
    gchar* printed = g_variant_print(v, FALSE);
    QString out = text(printed);
    g_free(printed);
    return out;
}

QStringList stringList(const GSList* list)
{
    QStringList out;
    for (const GSList* l = list; l; l = l->next)
        out << text(static_cast<const char*>(l->data));
    return out;
}

// Copies a decoder's description into owned Qt types so that nothing after the load reads library
// structures. The classes keep the order of d->annotations, so class index i here is the ann_class
// i that onAnnotation later receives.
DecoderInfo describe(const srd_decoder* d)
{
    DecoderInfo info;
    info.id = text(d->id);
    info.name = text(d->name);
    info.longname = text(d->longname);
    info.desc = text(d->desc);
    info.inputs = stringList(d->inputs);
    info.outputs = stringList(d->outputs);
    // Pass 0 lists the required channels and pass 1 the optional ones, so required channels always
    // come first and the last field flags the optional ones.
    for (int pass = 0; pass < 2; ++pass) {
        for (const GSList* l = pass == 0 ? d->channels : d->opt_channels; l; l = l->next) {
            const auto* ch = static_cast<const srd_channel*>(l->data);
            info.channels.push_back({text(ch->id), text(ch->name), text(ch->desc), pass == 1});
        }
    }
    for (const GSList* l = d->options; l; l = l->next) {
        const auto* o = static_cast<const srd_decoder_option*>(l->data);
        DecoderOption option{text(o->id), text(o->desc), variantText(o->def), {}};
        for (const GSList* v = o->values; v; v = v->next)
            option.values << variantText(static_cast<GVariant*>(v->data));
        info.options.push_back(std::move(option));
    }
    for (const GSList* l = d->annotations; l; l = l->next) {
        char** ann = static_cast<char**>(l->data);
        // Each annotation entry is an array of strings; its first string is taken as the class
        // name.
        info.classes << text(ann ? ann[0] : nullptr);
    }
    return info;
}

// A function-local static guarded by call_once: concurrent first callers wait for one load, and a
// failed load is kept rather than retried.
Library& library()
{
    static Library lib;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!openLibrary(lib.error))
            return;
        // The log level and callback are set before srd_init, so messages from starting and
        // loading already pass through logToErrors.
        srdApi.log_loglevel_set(SRD_LOG_ERR);
        srdApi.log_callback_set(logToErrors, nullptr);
        if (const int rc = srdApi.init(nullptr); rc != SRD_OK) {
            lib.error = QStringLiteral("libsigrokdecode could not start: %1").arg(text(srdApi.strerror(rc)));
            return;
        }
        if (const int rc = srdApi.decoder_load_all(); rc != SRD_OK) {
            lib.error = QStringLiteral("the sigrok decoders could not be loaded: %1").arg(text(srdApi.strerror(rc)));
            return;
        }
        for (const GSList* l = srdApi.decoder_list(); l; l = l->next)
            lib.decoders.push_back(describe(static_cast<const srd_decoder*>(l->data)));
        // Sorting by id gives InstalledDecoders, FindDecoder and the installed list in error
        // messages a stable order.
        std::sort(lib.decoders.begin(), lib.decoders.end(),
                  [](const DecoderInfo& a, const DecoderInfo& b) { return a.id < b.id; });
        lib.loaded = !lib.decoders.empty();
        if (!lib.loaded)
            lib.error = QStringLiteral("no sigrok decoders are installed");
    });
    return lib;
}

// ---- a decode

struct Instance {
    // info points into the static decoder list, which is not changed after the load, so the
    // pointer stays valid; rowOfClass is filled by addRows.
    const DecoderInfo* info = nullptr;
    srd_decoder_inst* di = nullptr;
    std::vector<int> rowOfClass; // class index → row of the annotation set
};

// Owns the library session and destroys it with itself; byInst maps each library instance back to
// its index in instances, which is how the annotation callback finds its decoder.
struct Session {
    srd_session* sess = nullptr;
    std::vector<Instance> instances;
    std::map<const srd_decoder_inst*, std::size_t> byInst;
    // Shared so that DecodePage can hand the finished set to the outcome after the session is
    // gone.
    std::shared_ptr<AnnotationSet> set = std::make_shared<AnnotationSet>();
    std::mutex mutex; // each stack decodes in a thread of its own

    ~Session()
    {
        if (sess)
            srdApi.session_destroy(sess);
    }
};

void onAnnotation(srd_proto_data* pdata, void* data)
{
    // data is the Session that DecodePage registered along with this callback; annotations from an
    // unknown instance or with a class outside rowOfClass are dropped.
    auto* session = static_cast<Session*>(data);
    const auto found = session->byInst.find(pdata->pdo->di);
    if (found == session->byInst.end())
        return;
    const Instance& inst = session->instances[found->second];
    const auto* ann = static_cast<const srd_proto_data_annotation*>(pdata->data);
    if (!ann || ann->ann_class < 0 || std::size_t(ann->ann_class) >= inst.rowOfClass.size())
        return;
    Annotation unit;
    unit.first = std::int64_t(pdata->start_sample);
    // The library's end sample is exclusive, so last is end minus one, but never below first:
    // start 100, end 108 gives 100..107, and start 100, end 100 gives 100..100.
    unit.last = std::max(std::int64_t(pdata->end_sample) - 1, unit.first);
    unit.kind = ann->ann_class;
    unit.colour = AnnotationColour(ann->ann_class);
    // ann_text is a null-terminated list: its first string is the text, and its last becomes
    // shortText only when there are at least two, e.g. {"Data 0x41", "41"} gives shortText "41".
    if (ann->ann_text && ann->ann_text[0]) {
        unit.text = text(ann->ann_text[0]);
        int n = 1;
        while (ann->ann_text[n])
            ++n;
        if (n > 1)
            unit.shortText = text(ann->ann_text[n - 1]);
    }
    // Only adding to the shared row needs the lock; everything above works on this call's own
    // data.
    const std::lock_guard lock(session->mutex);
    session->set->rows[std::size_t(inst.rowOfClass[std::size_t(ann->ann_class)])].add(std::move(unit));
}

// The annotation rows of a decoder: its own rows, then one a class that is in none.
void addRows(Instance& inst, const srd_decoder* d, AnnotationSet& set, const QString& label)
{
    // Every class starts at -1 (no row). The decoder's own rows claim their classes first, and a
    // class listed in two rows stays with the first. Example: classes 0..3 and one row holding 0
    // and 1 give three rows: that row, then one for class 2 and one for class 3.
    inst.rowOfClass.assign(std::size_t(inst.info->classes.size()), -1);
    const auto newRow = [&](const QString& title) {
        AnnotationRow row;
        row.decoder = label;
        row.title = QStringLiteral("%1: %2").arg(label, title);
        // Each row carries every class name, so a unit's kind indexes classNames whichever classes
        // the row holds.
        for (const QString& c : inst.info->classes)
            row.classNames.push_back(c);
        set.rows.push_back(std::move(row));
        return int(set.rows.size() - 1);
    };
    for (const GSList* l = d->annotation_rows; l; l = l->next) {
        const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
        const int row = newRow(text(r->desc));
        for (const GSList* c = r->ann_classes; c; c = c->next) {
            const int cls = GPOINTER_TO_INT(c->data);
            if (cls >= 0 && std::size_t(cls) < inst.rowOfClass.size() && inst.rowOfClass[std::size_t(cls)] < 0)
                inst.rowOfClass[std::size_t(cls)] = row;
        }
    }
    // cls walks d->annotations in step with info->classes, which describe built from that same
    // list, so the index stays inside rowOfClass.
    int cls = 0;
    for (const GSList* l = d->annotations; l; l = l->next, ++cls) {
        if (inst.rowOfClass[std::size_t(cls)] >= 0)
            continue;
        char** ann = static_cast<char**>(l->data);
        // A row of its own is titled with the class's second string (its description) when
        // present, otherwise with its name.
        inst.rowOfClass[std::size_t(cls)] = newRow(text(ann && ann[1] ? ann[1] : ann ? ann[0] : nullptr));
    }
}

// The type of the option's default chooses the parsing: an int64 default takes an integer, a
// double default a number, and any other or absent default a string. A number that does not parse
// sets error and returns null; an unknown key returns null with error untouched, which the caller
// uses to tell the two apart.
GVariant* optionValue(const srd_decoder* d, const QString& key, const QString& value, QString* error)
{
    for (const GSList* l = d->options; l; l = l->next) {
        const auto* o = static_cast<const srd_decoder_option*>(l->data);
        if (key != text(o->id))
            continue;
        bool ok = true;
        if (o->def && g_variant_is_of_type(o->def, G_VARIANT_TYPE_INT64)) {
            const qlonglong n = value.toLongLong(&ok);
            if (ok)
                return g_variant_new_int64(n);
        } else if (o->def && g_variant_is_of_type(o->def, G_VARIANT_TYPE_DOUBLE)) {
            const double x = value.toDouble(&ok);
            if (ok)
                return g_variant_new_double(x);
        } else {
            // The returned variant is floating; buildStack sinks it when inserting it into the
            // options table.
            return g_variant_new_string(value.toUtf8().constData());
        }
        *error = QStringLiteral("option %1 of %2 takes a number, not '%3'").arg(key, text(d->id), value);
        return nullptr;
    }
    return nullptr;
}

QString installedList()
{
    QStringList ids;
    for (const DecoderInfo& d : InstalledDecoders())
        ids << d.id;
    return ids.join(QLatin1Char(' '));
}

// Creates the instances of a stack; channels go into `used` (page channel → position in the unit).
bool buildStack(Session& session, const PageState& page, const Stack& stack, int stackIndex,
                std::vector<int>& used, QString* error)
{
    // The first entry binds page channels, and each later entry is stacked on the one before it.
    // Every page channel named in any stack goes into `used` once, in order of first use, and the
    // decoder is given its position there, which is its bit in the unit. Example: stack 1 names
    // CH4 and CH2, giving used {4, 2}; a second stack naming CH4 again gets position 0.
    srd_decoder_inst* below = nullptr;
    for (const StackEntry& entry : stack) {
        const DecoderInfo* info = FindDecoder(entry.decoder);
        srd_decoder* d = srdApi.decoder_get_by_id(entry.decoder.toUtf8().constData());
        if (!info || !d) {
            *error = QStringLiteral("no sigrok decoder '%1'; installed: %2").arg(entry.decoder, installedList());
            return false;
        }
        // Both tables own their keys (g_free) and values (g_variant_unref); every path after this
        // point reaches the destroys below before returning.
        GHashTable* options = g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                                    reinterpret_cast<GDestroyNotify>(g_variant_unref));
        GHashTable* channels = g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                                     reinterpret_cast<GDestroyNotify>(g_variant_unref));
        bool ok = true;
        for (const auto& [key, value] : entry.settings) {
            // A key that is a channel id of the decoder binds a channel; any other key is taken as
            // an option.
            const auto channel = std::find_if(info->channels.begin(), info->channels.end(),
                                              [&key = key](const DecoderChannel& c) { return c.id == key; });
            if (channel != info->channels.end()) {
                const int c = ChannelByName(page, value);
                if (c < 0) {
                    *error = QStringLiteral("%1: no channel '%2' on the page (CH0 … CH%3 or a signal name)")
                                 .arg(entry.decoder, value)
                                 .arg(std::max(page.channelCount - 1, 0));
                    ok = false;
                    break;
                }
                auto at = std::find(used.begin(), used.end(), c);
                if (at == used.end())
                    at = used.insert(used.end(), c);
                g_hash_table_insert(channels, g_strdup(key.toUtf8().constData()),
                                    g_variant_ref_sink(g_variant_new_int32(gint32(at - used.begin()))));
                continue;
            }
            GVariant* v = optionValue(d, key, value, error);
            if (!v) {
                if (error->isEmpty()) {
                    QStringList known;
                    for (const DecoderChannel& c : info->channels)
                        known << c.id;
                    for (const DecoderOption& o : info->options)
                        known << o.id;
                    *error = QStringLiteral("%1 has no channel or option '%2' (%3)")
                                 .arg(entry.decoder, key, known.join(QLatin1Char(' ')));
                }
                ok = false;
                break;
            }
            g_hash_table_insert(options, g_strdup(key.toUtf8().constData()), g_variant_ref_sink(v));
        }
        // Only the bottom decoder must have all its required channels, since stacked decoders take
        // their input from the decoder below.
        if (ok && !below) {
            for (const DecoderChannel& c : info->channels) {
                if (!c.optional && !g_hash_table_contains(channels, c.id.toUtf8().constData())) {
                    *error = QStringLiteral("%1 needs its channel %2 (%3=CH<n>)").arg(entry.decoder, c.name, c.id);
                    ok = false;
                    break;
                }
            }
        }
        srd_decoder_inst* di = ok ? srdApi.inst_new(session.sess, d->id, options) : nullptr;
        if (ok && !di) {
            *error = QStringLiteral("%1 could not be set up with these options").arg(entry.decoder);
            ok = false;
        }
        if (ok && !below && srdApi.inst_channel_set_all(di, channels) != SRD_OK) {
            *error = QStringLiteral("%1 refused its channels").arg(entry.decoder);
            ok = false;
        }
        if (ok && below && srdApi.inst_stack(session.sess, below, di) != SRD_OK) {
            *error = QStringLiteral("%1 cannot be stacked on %2").arg(entry.decoder, text(below->decoder->id));
            ok = false;
        }
        g_hash_table_destroy(options);
        g_hash_table_destroy(channels);
        if (!ok)
            return false;
        Instance inst;
        inst.info = info;
        inst.di = di;
        // Decoders of the first stack are labelled by their id alone; stack index s above 0 adds
        // "#s+1", so uart in the second stack gives rows labelled "uart#2", kept apart from the
        // first.
        const QString label = stackIndex > 0 ? QStringLiteral("%1#%2").arg(info->id).arg(stackIndex + 1) : info->id;
        addRows(inst, d, *session.set, label);
        // byInst is filled before the session starts, so every annotation the callback receives
        // can be matched to its instance.
        session.byInst[di] = session.instances.size();
        session.instances.push_back(std::move(inst));
        below = di;
    }
    return true;
}

// Packs samples [from, from + count) of the used channels into `out`, unit bytes a sample.
class SampleFeed {
public:
    // One unit is ceil(channels / 8) bytes and at least one: up to 8 used channels give 1 byte, 9
    // give 2. Channel j of the list sits at byte j / 8, bit j % 8.
    SampleFeed(const PageState& page, std::vector<int> channels)
        : m_page(page), m_channels(std::move(channels)), m_unit(std::max<int>(1, int(m_channels.size() + 7) / 8))
    {
    }
    int unitSize() const { return m_unit; }

    void pack(std::int64_t from, std::int64_t count, std::vector<std::uint8_t>& out) const
    {
        // The buffer starts zeroed, so both packers only OR in the bits that are set.
        out.assign(std::size_t(count * m_unit), 0);
        if (m_page.compressed)
            packRecords(from, count, out);
        else
            packPlanes(from, count, out);
    }

private:
    // Each channel is a bit plane of 64-bit words, sample n being bit n & 63 of word n >> 6. The
    // loop takes the rest of one word at a time: for n = 70 it shifts word 1 by 6 and takes up to
    // 58 samples, and skips them all at once when they are zero.
    void packPlanes(std::int64_t from, std::int64_t count, std::vector<std::uint8_t>& out) const
    {
        for (std::size_t j = 0; j < m_channels.size(); ++j) {
            const auto words = m_page.sampleBits.words(m_channels[j]);
            const std::size_t byte = j / 8;
            const unsigned bit = unsigned(j % 8);
            std::uint8_t* dst = out.data() + byte;
            for (std::int64_t i = 0; i < count;) {
                const std::int64_t n = from + i;
                const std::uint64_t w = words[std::size_t(n >> 6)] >> unsigned(n & 63);
                const std::int64_t take = std::min<std::int64_t>(64 - (n & 63), count - i);
                if (w == 0) {
                    i += take;
                    continue;
                }
                for (std::int64_t k = 0; k < take; ++k)
                    dst[std::size_t((i + k) * m_unit)] |= std::uint8_t(((w >> unsigned(k)) & 1U) << bit);
                i += take;
            }
        }
    }

    // A compressed page is a list of records, each with a start, a run length and a value holding
    // one bit per page channel. Beginning at the record that holds `from`, each record overlapping
    // [from, end) fills its samples with one unit. A run length below 1 counts as 1, and samples
    // no record covers stay zero. Example: start 10, run 5, from 12 gives first 12, stop 15, three
    // units at offsets 0..2.
    void packRecords(std::int64_t from, std::int64_t count, std::vector<std::uint8_t>& out) const
    {
        const RecordList& records = m_page.measuredList;
        int r = std::max(0, findRecord(from));
        const std::int64_t end = from + count;
        std::uint8_t unit[8] = {};
        for (; r < m_page.measRecCount; ++r) {
            const std::int64_t start = records.start(r);
            if (start >= end)
                break;
            const std::int64_t stop = std::min<std::int64_t>(start + std::max(records.runLength(r), 1), end);
            const std::int64_t first = std::max(start, from);
            if (stop <= first)
                continue;
            const std::uint64_t value = records.value(r);
            std::memset(unit, 0, sizeof unit);
            for (std::size_t j = 0; j < m_channels.size(); ++j)
                unit[j / 8] |= std::uint8_t(((value >> unsigned(m_channels[j])) & 1U) << (j % 8));
            std::uint8_t* dst = out.data() + std::size_t((first - from) * m_unit);
            const std::int64_t n = stop - first;
            // One-byte units can be filled by memset; wider ones are copied sample by sample.
            if (m_unit == 1) {
                std::memset(dst, unit[0], std::size_t(n));
            } else {
                for (std::int64_t k = 0; k < n; ++k)
                    std::memcpy(dst + k * m_unit, unit, std::size_t(m_unit));
            }
        }
    }

    // The record holding sample s, by binary search over the starts.
    int findRecord(std::int64_t s) const
    {
        // The search finds the last record whose start is at most s, or 0 when s lies before every
        // start; mid rounds up so that lo = mid always makes progress. Example: starts {0, 10,
        // 25}, s = 12: mid 1 (10 ≤ 12) gives lo 1, then mid 2 (25 > 12) gives hi 1, so the result
        // is 1.
        int lo = 0, hi = m_page.measRecCount - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (m_page.measuredList.start(mid) <= s)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }

    // A reference, so the feed must not outlive the page; DecodePage keeps it inside the call.
    const PageState& m_page;
    std::vector<int> m_channels;
    int m_unit;
};

} // namespace

bool LoadDecoders(QString* error)
{
    // Starts the one-time load; error is written only on failure and only when the caller passed
    // one.
    const Library& lib = library();
    if (!lib.loaded && error)
        *error = lib.error;
    return lib.loaded;
}

const std::vector<DecoderInfo>& InstalledDecoders() { return library().decoders; }

// A linear search of the sorted static list; the returned pointer stays valid after the load.
const DecoderInfo* FindDecoder(const QString& id)
{
    for (const DecoderInfo& d : InstalledDecoders())
        if (d.id == id)
            return &d;
    return nullptr;
}

// Entries are split on commas and fields on colons; a key is trimmed, while its value is kept as
// written and split at the first '='. "uart:rx=CH4:baudrate=115200,modbus" gives uart with two
// settings, then modbus with none. Empty text gives one empty decoder name and so an error, and eq
// <= 0 rejects both a missing '=' and an empty key.
std::optional<Stack> ParseStack(const QString& textIn, QString* error)
{
    Stack stack;
    for (const QString& part : textIn.split(QLatin1Char(','))) {
        const QStringList fields = part.split(QLatin1Char(':'));
        StackEntry entry;
        entry.decoder = fields.first().trimmed();
        if (entry.decoder.isEmpty()) {
            *error = QStringLiteral("'%1': a decoder name is missing (uart:rx=CH4:baudrate=115200,modbus)").arg(textIn);
            return std::nullopt;
        }
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const qsizetype eq = fields[i].indexOf(QLatin1Char('='));
            if (eq <= 0) {
                *error = QStringLiteral("'%1': settings are key=value, not '%2'").arg(textIn, fields[i]);
                return std::nullopt;
            }
            entry.settings.emplace_back(fields[i].left(eq).trimmed(), fields[i].mid(eq + 1));
        }
        stack.push_back(std::move(entry));
    }
    return stack;
}

// Rebuilds the text form that ParseStack reads, as long as no name or value holds ',' or ':'.
QString StackText(const Stack& stack)
{
    QStringList parts;
    for (const StackEntry& e : stack) {
        QString part = e.decoder;
        for (const auto& [k, v] : e.settings)
            part += QStringLiteral(":%1=%2").arg(k, v);
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

int ChannelByName(const PageState& page, const QString& name)
{
    // "CH4", "ch4" and "4" are taken as numbers and are valid only below the page's channel count,
    // clamped to kMaxChannels.
    const int channels = std::clamp(page.channelCount, 0, kMaxChannels);
    QString number = name.trimmed();
    if (number.startsWith(QLatin1String("CH"), Qt::CaseInsensitive))
        number = number.mid(2);
    bool isNumber = false;
    const int c = number.toInt(&isNumber);
    if (isNumber)
        return c >= 0 && c < channels ? c : -1;
    // Otherwise the name is matched against signal names: rows cover consecutive channels, each as
    // many as its rowChannelCount; only single-channel rows can match, and a row with no channels
    // ends the walk. Example: counts {1, 4, 1} named CLK, BUS, CS give CS as channel 5.
    int channel = 0;
    for (int r = 0; r < std::min(page.rowCount, kMaxRows); ++r) {
        const int k = page.rowChannelCount[std::size_t(r)];
        if (k <= 0)
            break;
        if (k == 1 && page.signalName[std::size_t(r)].trimmed() == name.trimmed() && channel < channels)
            return channel;
        channel += k;
    }
    return -1;
}

std::int64_t PageSampleTotal(const PageState& page)
{
    // A compressed page counts its measured samples; any other page counts dataCount.
    return page.compressed ? std::int64_t(page.measSampleCount) : std::int64_t(page.dataCount);
}

DecodeOutcome DecodePage(const PageState& page, double intervalNs, const std::vector<Stack>& stacks,
                         const ProgressFn& progress)
{
    DecodeOutcome outcome;
    if (!LoadDecoders(&outcome.error))
        return outcome;
    if (stacks.empty()) {
        outcome.error = QStringLiteral("no decoder to run");
        return outcome;
    }
    if (!page.hasData) {
        outcome.error = QStringLiteral("the page holds no capture");
        return outcome;
    }
    if (!(intervalNs > 0)) {
        outcome.error = QStringLiteral("the page has no sampling interval");
        return outcome;
    }
    // One decode at a time: the library's log goes to this decode's errors.
    static std::mutex running;
    const std::lock_guard one(running);
    QStringList errors;
    {
        const std::lock_guard lock(g_logMutex);
        g_errors = &errors;
    }
    // Clears g_errors on every return; it is declared after errors, so it is destroyed first and
    // the callback can never write into a list that is gone.
    struct Unhook {
        ~Unhook()
        {
            const std::lock_guard lock(g_logMutex);
            g_errors = nullptr;
        }
    } unhook;

    // Appends the lines the library logged, one per line, to the reason.
    const auto failed = [&](QString why) {
        if (!errors.isEmpty())
            why += QStringLiteral(": ") + errors.join(QLatin1Char('\n'));
        outcome.error = why;
        return outcome;
    };

    // Declared after unhook, so it is destroyed first; messages logged while the session is
    // destroyed still reach errors, and the callback's Session pointer outlives the library
    // session.
    Session session;
    if (srdApi.session_new(&session.sess) != SRD_OK)
        return failed(QStringLiteral("libsigrokdecode could not open a session"));
    std::vector<int> used;
    for (std::size_t s = 0; s < stacks.size(); ++s) {
        // buildStack writes outcome.error itself, so its failure returns without the logged lines
        // being appended.
        if (!buildStack(session, page, stacks[s], int(s), used, &outcome.error))
            return outcome;
    }
    // The sample rate in Hz is 1e9 / intervalNs rounded, e.g. 10 ns gives 100000000; an interval
    // above 2e9 ns would round to 0, so at least 1 is sent.
    const auto rate = std::uint64_t(std::llround(1e9 / intervalNs));
    srdApi.session_metadata_set(session.sess, SRD_CONF_SAMPLERATE, g_variant_new_uint64(std::max<std::uint64_t>(rate, 1)));
    srdApi.pd_output_callback_add(session.sess, SRD_OUTPUT_ANN, onAnnotation, &session);
    if (srdApi.session_start(session.sess) != SRD_OK)
        return failed(QStringLiteral("the decoders could not start"));

    const SampleFeed feed(page, used);
    const std::int64_t total = PageSampleTotal(page);
    std::vector<std::uint8_t> chunk;
    // Each chunk is [at, at + n); the last is shorter, e.g. a total of 150000 gives 65536, 65536
    // and 18928. A false from progress before a chunk resets the session and reports a
    // cancellation.
    for (std::int64_t at = 0; at < total; at += kChunkSamples) {
        if (progress && !progress(at, total)) {
            srdApi.session_terminate_reset(session.sess);
            outcome.cancelled = true;
            outcome.error = QStringLiteral("cancelled");
            return outcome;
        }
        const std::int64_t n = std::min(kChunkSamples, total - at);
        feed.pack(at, n, chunk);
        // The library gets the absolute sample range, and the buffer's length in bytes, which is n
        // times the unit size.
        const int rc = srdApi.session_send(session.sess, std::uint64_t(at), std::uint64_t(at + n), chunk.data(),
                                        std::uint64_t(chunk.size()), std::uint64_t(feed.unitSize()));
        if (rc != SRD_OK)
            return failed(QStringLiteral("the decoder stopped with an error (%1)").arg(text(srdApi.strerror(rc))));
    }
    // Stops the decoders before the set is read below, so the callback no longer adds to it.
    srdApi.session_terminate_reset(session.sess);
    if (progress)
        progress(total, total);
    // Any line the library logged at error level fails the decode, even when every send returned
    // SRD_OK.
    if (!errors.isEmpty())
        return failed(QStringLiteral("the decoder reported an error"));

    // Rows that got no unit are left out.
    auto& rows = session.set->rows;
    // Dropping rows shifts the row indexes stored in rowOfClass, but nothing reads them after this
    // point; finish() runs on the remaining rows only.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const AnnotationRow& r) { return r.empty(); }), rows.end());
    session.set->finish();
    session.set->sampleTotal = total;
    session.set->intervalNs = intervalNs;
    outcome.annotations = session.set;
    outcome.ok = true;
    return outcome;
}

} // namespace seiran::sigrok
