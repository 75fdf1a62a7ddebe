/*
 * A loopback TCP server stands in for the remote relay in link tests: it accepts one connection at
 * a time on a worker thread, reads framed requests, records each one, and answers them from a
 * simulated instrument reached through the ordinary USB command layer. start() must run before a
 * client connects, and stop() or the destructor ends the thread. Remote-only codes (login,
 * instrument identity, gathered module words, config and pattern blocks) are handled here; every
 * other request is relayed as a single read or command. The last module-0 status block read is
 * kept, and it decides how packed pattern blocks are cut.
 */
#include "FakeServer.h"

#include "CommandCodes.h"
#include "LibusbPath.h"
#include "SimulatedInstrument.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace seiran::linktest {

namespace {

// Little-endian read; an offset whose four bytes run past the end yields 0 rather than reading out
// of range.
std::uint32_t wordAt(const QByteArray& bytes, int at)
{
    if (at + 4 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void appendWord(QByteArray& out, std::uint32_t w)
{
    for (int b = 0; b < 4; ++b)
        out.append(char(std::uint8_t(w >> (8 * b))));
}

// The header word is a fixed constant plus the payload length, so an 8-byte payload adds 8; the
// request's sequence follows so the client can match the answer.
QByteArray answerOf(std::uint32_t sequence, const QByteArray& payload = {})
{
    QByteArray out;
    appendWord(out, 0x04500008u + std::uint32_t(payload.size()));
    appendWord(out, sequence);
    out.append(payload);
    return out;
}

// Emits only `count` bytes, little-endian, so a read count of 6 sends word 0 and the low two bytes
// of word 1; `count` must not exceed four times the number of words.
QByteArray bytesOf(std::span<const std::uint32_t> words, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char(std::uint8_t(words[std::size_t(i / 4)] >> (8 * (i % 4)))));
    return out;
}

// Reads exactly `size` bytes, or false when the peer went or the server stops.
bool readExactly(int fd, char* out, int size, const std::atomic<bool>& stop)
{
    // The 50 ms poll lets a pending stop() end the wait even while the peer stays silent; recv
    // returning 0 or an error means the peer closed.
    int have = 0;
    while (have < size) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (stop.load())
            return false;
        if (ready <= 0)
            continue;
        const ssize_t got = ::recv(fd, out + have, std::size_t(size - have), 0);
        if (got <= 0)
            return false;
        have += int(got);
    }
    return true;
}

void writeAll(int fd, const QByteArray& bytes, int pieceBytes, int pauseMs)
{
    // A piece size of zero or less sends everything at once; otherwise pieces are paused apart to
    // exercise clients that reassemble split answers. MSG_NOSIGNAL keeps a closed peer from
    // raising SIGPIPE, and a failed send drops the rest.
    const int step = pieceBytes > 0 ? pieceBytes : int(bytes.size());
    for (int at = 0; at < bytes.size(); at += step) {
        if (at > 0 && pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (::send(fd, bytes.constData() + at, std::size_t(std::min<qsizetype>(step, bytes.size() - at)), MSG_NOSIGNAL) < 0)
            return;
    }
}

} // namespace

FakeServer::FakeServer(int deviceType, Clock* clock)
    : m_sim(sim::makeSimulatedInstrument(deviceType, clock))
{
    // The simulated instrument is plugged in as the USB transport, so relayed requests pass
    // through the same command code the analyzer uses over USB.
    m_device.ReportTransferErrors = true;
    m_commands.setUsbTransport(m_sim.get());
    m_commands.openUsb();
}

FakeServer::~FakeServer()
{
    stop();
}

void FakeServer::setCredentials(QByteArray userId, QByteArray password)
{
    m_userId = std::move(userId);
    m_password = std::move(password);
}

void FakeServer::setHook(Hook hook)
{
    m_hook = std::move(hook);
}

std::vector<QByteArray> FakeServer::requests() const
{
    const std::lock_guard<std::mutex> guard(m_requestsLock);
    return m_requests;
}

void FakeServer::start()
{
    // Binding port 0 on loopback lets the kernel choose a free port, read back into m_port for
    // clients.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 4) != 0)
        throw std::runtime_error("fake server: cannot listen");
    socklen_t size = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

void FakeServer::stop()
{
    // The worker polls with a 50 ms timeout, so it sees the flag and can be joined; the listening
    // socket is closed only after that, never under a running poll.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
}

void FakeServer::run()
{
    // One client is served at a time: serveConnection blocks until that peer leaves, a hook asks
    // to close, or stop is requested.
    while (!m_stop.load()) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++m_accepted;
        serveConnection(fd);
        ::close(fd);
    }
}

void FakeServer::serveConnection(int fd)
{
    for (;;) {
        QByteArray request(4, '\0');
        if (!readExactly(fd, request.data(), 4, m_stop))
            return;
        // The low 16 bits of the first word give the whole request length, header included.
        // Lengths below the 20-byte header or above 1044 (1024 parameter bytes) drop the
        // connection instead of resizing.
        const int length = int(wordAt(request, 0) & 0xFFFFu);
        if (length < 20 || length > 1044)
            return;
        request.resize(length);
        if (!readExactly(fd, request.data() + 4, length - 4, m_stop))
            return;
        {
            // The raw request is stored before dispatch and the hook, so requests() lists it even
            // when the hook closes the link or suppresses the answer.
            const std::lock_guard<std::mutex> guard(m_requestsLock);
            m_requests.push_back(request);
        }
        FakeRequest r;
        r.sequence = wordAt(request, 4);
        const std::uint32_t word = wordAt(request, 8) & 0xFFFFu;
        // The third word packs the module in its top four bits and the command code in the low
        // twelve.
        r.module = int(word >> 12);
        r.code = int(word & 0xFFFu);
        r.usbLength = int(wordAt(request, 12) & 0xFFFFu);
        r.readCount = int(wordAt(request, 16) & 0xFFFFu);
        for (int at = 20; at + 4 <= length; at += 4)
            r.params.push_back(wordAt(request, at));

        QByteArray answer = dispatch(r, request);
        // Close ends the connection, Answer sends the reply, and any other action keeps the link
        // open without replying.
        const FakeAction action = m_hook ? m_hook(r, answer) : FakeAction::Answer;
        ++m_served;
        if (action == FakeAction::Close)
            return;
        if (action == FakeAction::Answer)
            writeAll(fd, answer, m_pieceBytes, m_pauseMs);
    }
}

QByteArray FakeServer::dispatch(const FakeRequest& r, const QByteArray& request)
{
    const int low = r.code & 0xFF;
    const int type = m_device.DeviceType;
    if (r.code == cmd::kRemoteLogin) {
        // Each credential field is 32 bytes, ending at the first NUL or filling the field; the
        // password sits at the parameter start and the user id 32 bytes later. An empty stored
        // credential never matches.
        const auto text = [&](int from) {
            const QByteArray field = request.mid(20 + from, 32);
            const qsizetype zero = field.indexOf('\0');
            return zero < 0 ? field : field.left(zero);
        };
        m_idOk = !m_userId.isEmpty() && text(32) == m_userId;
        m_passwordOk = !m_password.isEmpty() && text(0) == m_password;
        return answerOf(r.sequence);
    }
    if (r.code == cmd::kRemoteLoginResult) {
        // Bit 0 reports the user id, bit 1 the password, and bit 2 is set only when both match.
        const std::array<std::uint32_t, 2> words{m_version, (m_idOk ? 1u : 0u) | (m_passwordOk ? 2u : 0u)
                                                                | (m_idOk && m_passwordOk ? 4u : 0u)};
        return answerOf(r.sequence, bytesOf(words, r.readCount));
    }
    if (r.code == cmd::kRemoteInstrument) {
        const std::array<std::uint32_t, 2> words{std::uint32_t(InstrumentVendorId) << 16 | std::uint32_t(type),
                                                 m_device.InterfaceError ? 1u : 0u};
        return answerOf(r.sequence, bytesOf(words, r.readCount));
    }
    if (r.code == cmd::kAllModuleStatus || r.code == cmd::kAllModuleProperty) {
        std::array<std::uint32_t, 16> words{};
        for (int slot = 0; slot < 16; ++slot) {
            std::array<std::uint32_t, 2> answer{};
            // Slots 8 and above on types 6 to 9 answer with 4 bytes. For properties, other slots
            // on older types read the 8-byte status and take its second word.
            const bool short4 = slot >= 8 && type >= 6 && type <= 9;
            if (r.code == cmd::kAllModuleStatus) {
                m_commands.ReceiveData(slot, cmd::kModuleStatus, short4 ? 4 : 8, answer);
                words[std::size_t(slot)] = answer[0];
            } else if (type >= 10 || short4) {
                m_commands.ReceiveData(slot, cmd::kModuleProperty, short4 ? 4 : 8, answer);
                words[std::size_t(slot)] = answer[0];
            } else {
                m_commands.ReceiveData(slot, cmd::kModuleStatus, 8, answer);
                words[std::size_t(slot)] = answer[1];
            }
        }
        return answerOf(r.sequence, bytesOf(words, r.readCount));
    }
    if (r.code == cmd::kConfigBlockRemote) {
        const std::span<const std::uint32_t> all(r.params);
        if (type <= 9) {
            // Only whole chunks are forwarded: 8 words each on older types, 16 words (64 bytes)
            // through the vendor request on newer ones; a trailing partial chunk is dropped.
            for (int i = 0; i < 32 && std::size_t(i * 8 + 8) <= all.size(); ++i)
                m_commands.SendCommand(0, cmd::kConfigThirtyTwo, 32, all.subspan(std::size_t(i * 8), 8));
        } else {
            for (int i = 0; i < 16 && std::size_t(i * 16 + 16) <= all.size(); ++i)
                m_commands.WriteVendorCommand(vendor::kConfigData, 64, all.subspan(std::size_t(i * 16), 16));
        }
        return answerOf(r.sequence);
    }
    if (low == cmd::kGenEntriesRemote) {
        // Two words per entry after a 2-byte overhead: a usbLength of 258 gives (258 - 2) / 8 = 32
        // single-entry commands. The upper code bits are kept on each relayed command.
        const int commands = (r.usbLength - 2) / 8;
        for (int i = 0; i < commands && std::size_t(2 * i + 2) <= r.params.size(); ++i)
            m_commands.SendCommand(r.module, (r.code & 0xF00) | cmd::kGenPatternEntry, 8,
                                   std::span(r.params).subspan(std::size_t(2 * i), 2));
        return answerOf(r.sequence);
    }
    if (low == cmd::kGenPackedBlockRemote) {
        // Reads element 2 of the last module-0 status block copy, so a status-block read must come
        // first. At 2 or more, 256 words become 32 commands of 8 words; otherwise 128 commands of
        // 2 words.
        const bool packed = m_statusCopy[2] >= 2;
        const int count = packed ? 32 : 128;
        const int words = packed ? 8 : 2;
        for (int i = 0; i < count && std::size_t((i + 1) * words) <= r.params.size(); ++i)
            m_commands.SendCommand(r.module, (r.code & 0xF00) | (packed ? cmd::kGenPackedWords : cmd::kGenPatternEntry),
                                   words * 4, std::span(r.params).subspan(std::size_t(i * words), std::size_t(words)));
        return answerOf(r.sequence);
    }
    if (r.readCount > 0)
        return answerOf(r.sequence, relayRead(r));
    relayCommand(r);
    return answerOf(r.sequence);
}

QByteArray FakeServer::relayRead(const FakeRequest& r)
{
    // The word count rounds up, so 6 bytes need 2 words, and bytesOf trims the answer back to the
    // requested length.
    std::vector<std::uint32_t> words(std::size_t((r.readCount + 3) / 4), 0);
    if (m_device.isNewerGeneration() && (r.code & 0xFF) == cmd::kStatusBlock)
        m_commands.ReadVendorCommand(vendor::kStatusBlock, vendor::kStatusBlockBytes, words);
    else
        m_commands.ReceiveData(r.module, r.code, r.readCount, words);
    const QByteArray bytes = bytesOf(words, r.readCount);
    // This copy decides later packed-block cutting in dispatch.
    if (r.module == 0 && r.code == cmd::kStatusBlock)
        std::memcpy(m_statusCopy.data(), bytes.constData(), std::min<std::size_t>(8, std::size_t(bytes.size())));
    return bytes;
}

void FakeServer::relayCommand(const FakeRequest& r)
{
    const int low = r.code & 0xFF;
    const std::span<const std::uint32_t> params(r.params);
    // On newer instruments these low codes become vendor requests instead of module commands.
    if (m_device.isNewerGeneration()) {
        switch (low) {
        case 0x42: m_commands.WriteVendorCommand(vendor::kProbeLevel, 2, params); return;
        case 0xE0: // the instrument counts its frames from 1 again, as the server does
            m_commands.WriteVendorCommand(vendor::kFpgaReset, 0);
            // Resetting the sequence keeps the command layer's frame numbering aligned with the
            // instrument after its reset.
            m_device.CommandSequence = 0;
            return;
        case 0xF1: m_commands.WriteVendorCommand(vendor::kConfigBegin, 0); return;
        case 0xF2: m_commands.WriteVendorCommand(vendor::kConfigData, 8, params); return;
        case 0xF4: m_commands.WriteVendorCommand(vendor::kConfigData, 1, params); return;
        case 0xF6: m_commands.WriteVendorCommand(vendor::kConfigData, 32, params); return;
        default: break;
        }
    }
    // The USB payload is the request's usbLength minus 2, clamped at zero for short lengths.
    m_commands.SendCommand(r.module, r.code, std::max(r.usbLength - 2, 0), params);
}

} // namespace seiran::linktest
