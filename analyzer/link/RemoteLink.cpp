/*
 * Carries each device-layer command or read over one TCP connection. The request is built with the
 * next sequence number and sent in full. Socket bytes are then read into an inbox that the answer
 * reader consumes, until the answer with that sequence is claimed, either off the wire or from the
 * store of answers that came early. A failed exchange drops the connection, sets InterfaceError
 * and counts a failure, so later exchanges fail at once until connectTo runs again. Public calls
 * take the link lock, and the private helpers run under it.
 */
#include "link/RemoteLink.h"

#include "DeviceMessages.h"
#include "DeviceState.h"
#include "MessageLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace seiran::link {

namespace {

// Four zero-padded upper-case hex digits of the low 16 bits: 0x1A gives "001A" and -1 gives
// "FFFF".
QString hex4(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

// A non-blocking TCP socket connected to host:port within the deadline, or -1.
int openConnection(const QString& host, int port, LinkTiming& timing, std::int64_t deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.trimmed().toUtf8();
    const QByteArray service = QByteArray::number(port);
    // Only IPv4 stream addresses are looked up; an empty name or a failed lookup returns -1 before
    // any socket is opened.
    if (name.isEmpty() || ::getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0 || !found)
        return -1;
    int fd = -1;
    // Resolved addresses are tried in turn, and the loop stops at the first that connects.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        bool up = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        // Writability only says the non-blocking connect finished, so SO_ERROR decides whether it
        // succeeded. All addresses share the one deadline, so once none is left an address is
        // dropped untried.
        if (!up && errno == EINPROGRESS) {
            const std::int64_t left = deadline - timing.nowMs();
            int error = 0;
            socklen_t size = sizeof error;
            up = left > 0 && timing.waitFor(fd, POLLOUT, int(left))
                && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (!up) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Every exchange is one small request and one answer: send each at once.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

} // namespace

// With no timing given, real time is used, so m_timing is never null.
RemoteLink::RemoteLink(DeviceState& device, MessageLog& log, std::unique_ptr<LinkTiming> timing)
    : m_device(device)
    , m_log(log)
    , m_timing(timing ? std::move(timing) : std::make_unique<RealLinkTiming>())
{
}

RemoteLink::~RemoteLink()
{
    closeSocket();
}

bool RemoteLink::connectTo(const QString& host, int port, const QString& shownName)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Closing first lets a repeated connectTo replace the connection instead of leaking the old
    // descriptor.
    closeSocket();
    m_name = shownName;
    // Answers parked on an earlier connection can never be claimed on this one.
    m_store.clear();
    m_reader.reset();
    m_inboxStart = m_inboxEnd = 0;
    m_fd = openConnection(host, port, *m_timing, m_timing->nowMs() + m_timeoutMs);
    if (m_fd < 0) {
        m_device.InterfaceError = true;
        m_log.AddMessage(msg::cannotConnect(m_name));
        return false;
    }
    m_device.InterfaceError = false;
    m_log.AddMessage(msg::connected(m_name));
    return true;
}

void RemoteLink::disconnect()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Only a live connection reports a loss, so a second disconnect logs nothing.
    if (m_fd >= 0)
        connectionLost();
}

void RemoteLink::closeQuietly()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    closeSocket();
}

void RemoteLink::closeSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Runs under the lock. It drops any half-read answer and unread bytes, since they belong to the
// closed stream; the store is cleared only by connectTo.
void RemoteLink::connectionLost()
{
    closeSocket();
    m_reader.reset();
    m_inboxStart = m_inboxEnd = 0;
    m_device.InterfaceError = true;
    m_log.AddMessage(msg::disconnected(m_name));
}

void RemoteLink::sendCommand(int module, int command, int byteCount, std::span<const std::uint32_t> params)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Parameters must be whole words within the request limit. A count of 6, for example, is
    // logged with the command and counted as a failure, and neither the sequence nor the socket is
    // touched.
    if (byteCount < 0 || byteCount > kMaxRequestParamBytes || byteCount % 4 != 0) {
        ++m_failed;
        m_log.AddMessage(seiran::msg::kParamCountOutOfRange);
        m_log.AddMessage(QStringLiteral("PrmCount=%1 Command=%2").arg(byteCount).arg(hex4(command)));
        return;
    }
    // This is only a peek. exchange computes the same number and stores it in CommandSequence, so
    // the request and the awaited answer agree.
    const std::uint32_t sequence = std::uint32_t(m_device.CommandSequence) + 1;
    const int length = buildCommandRequest(m_request, sequence, module, command, byteCount, params);
    exchange(module, command, byteCount, length, false);
}

void RemoteLink::receiveData(int module, int command, int byteCount, std::span<std::uint32_t> dest)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (byteCount < 0 || byteCount > kMaxAnswerPayload) {
        ++m_failed;
        m_log.AddMessage(seiran::msg::kReadCountOutOfRange);
        m_log.AddMessage(QStringLiteral("USBRCount=%1 Command=%2").arg(byteCount).arg(hex4(command)));
        return;
    }
    const std::uint32_t sequence = std::uint32_t(m_device.CommandSequence) + 1;
    const int length = buildReadRequest(m_request, sequence, module, command, byteCount);
    exchange(module, command, byteCount, length, true);
    // Whatever the exchange did, the caller gets the receive buffer's payload: the answer just
    // claimed, or what an earlier one left there.
    const std::size_t words = std::min(dest.size(), std::size_t(byteCount / 4));
    // At most min(dest size, byteCount / 4) words are copied from after the header, so a byteCount
    // of 10 fills 2 words and a short dest is never overrun.
    for (std::size_t w = 0; w < words; ++w)
        dest[w] = getWord(m_receiveBuffer.data() + kAnswerHeaderBytes + 4 * w);
}

bool RemoteLink::exchange(int /*module*/, int code, int byteCount, int requestLength, bool isRead)
{
    // The sequence advances even with no socket, so each attempted exchange uses a fresh number.
    const std::uint32_t sequence = std::uint32_t(m_device.CommandSequence) + 1;
    m_device.CommandSequence = int(sequence);
    const std::int64_t deadline = m_timing->nowMs() + m_timeoutMs;

    // The outcome is Lost with no socket and TimedOut when the request could not be sent in full;
    // otherwise the answer wait decides.
    Outcome outcome = Outcome::Lost;
    if (m_fd >= 0 && sendAll(requestLength, deadline))
        outcome = awaitAnswer(sequence, deadline);
    else if (m_fd >= 0)
        outcome = Outcome::TimedOut;

    // Any failure closes a still-open connection, so InterfaceError stays set and later exchanges
    // come back Lost at once.
    if (outcome != Outcome::Claimed) {
        if (m_reader.midAnswer())
            m_log.AddMessage(msg::payloadMissing(m_reader.pendingSequence()));
        if (m_fd >= 0)
            connectionLost();
        m_log.AddMessage(isRead ? msg::readTimedOut(code) : msg::commandTimedOut(code));
        ++m_failed;
        return false;
    }

    // This points either at the reader's claimed answer or at the copy taken from the store.
    const Answer& answer = *m_claimedAnswer;
    const int length = answer.length();
    if (!isRead) {
        // A command answer is header only. Any other length is logged and counted, but the
        // connection stays up.
        if (length != kAnswerHeaderBytes) {
            m_log.AddMessage(msg::commandWrongLength(code, length));
            ++m_failed;
            return false;
        }
        return true;
    }
    // A read answer must carry exactly the requested payload, in both its total length and its
    // payload count. On a mismatch the receive buffer keeps its earlier contents.
    if (length != byteCount + kAnswerHeaderBytes || answer.payloadBytes != byteCount) {
        m_log.AddMessage(msg::readWrongLength(code, length, byteCount));
        ++m_failed;
        return false;
    }
    // The header is rebuilt from the answer's first word and sequence, so receiveBuffer() shows
    // the whole answer.
    putWord(m_receiveBuffer.data(), answer.first);
    putWord(m_receiveBuffer.data() + 4, answer.sequence);
    std::memcpy(m_receiveBuffer.data() + kAnswerHeaderBytes, answer.payload.data(), std::size_t(byteCount));
    return true;
}

RemoteLink::Outcome RemoteLink::awaitAnswer(std::uint32_t sequence, std::int64_t deadline)
{
    // The reader learns the sequence before the store is searched, so bytes fed afterwards are
    // matched against this exchange.
    m_reader.expect(sequence);
    // An answer that came ahead of its exchange waits in the store.
    if (Answer* parked = m_store.find(sequence)) {
        // The answer is copied into m_parkedClaim before its store slot is released, so the claim
        // does not depend on that slot.
        m_parkedClaim = *parked;
        AnswerStore::release(*parked);
        m_claimedAnswer = &m_parkedClaim;
        return Outcome::Claimed;
    }
    m_claimedAnswer = &m_reader.claimed();
    for (;;) {
        // Bytes left from the previous recv are fed first, because they may already hold this
        // answer behind an earlier one.
        if (m_inboxStart < m_inboxEnd) {
            m_inboxStart += m_reader.feed(std::span(m_inbox.data() + m_inboxStart, m_inboxEnd - m_inboxStart));
            if (m_inboxStart == m_inboxEnd)
                m_inboxStart = m_inboxEnd = 0;
            if (m_reader.hasClaimed())
                return Outcome::Claimed;
        }
        bool lost = false;
        // Reading resumes only when the buffered bytes did not complete the answer; each
        // successful read refills the inbox from its start.
        if (!readSome(deadline, lost))
            return lost ? Outcome::Lost : Outcome::TimedOut;
    }
}

bool RemoteLink::readSome(std::int64_t deadline, bool& lost)
{
    for (;;) {
        const std::int64_t left = deadline - m_timing->nowMs();
        if (left <= 0)
            return false;
        // The wait is capped at 2^30 ms so the 64-bit remainder fits the int argument. An unready
        // wait loops back to recheck the deadline.
        if (!m_timing->waitFor(m_fd, POLLIN, int(std::min<std::int64_t>(left, 1 << 30))))
            continue;
        const ssize_t got = ::recv(m_fd, m_inbox.data(), m_inbox.size(), 0);
        if (got > 0) {
            m_inboxStart = 0;
            m_inboxEnd = std::size_t(got);
            return true;
        }
        // Transient errors retry. recv returning 0 means the peer closed, and any other error also
        // counts as a loss.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        lost = true; // closed by the server, or reset
        return false;
    }
}

bool RemoteLink::sendAll(int length, std::int64_t deadline)
{
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(m_fd, m_request.data() + sent, std::size_t(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // A full send buffer, or a return of 0, waits for writability within the same deadline as
        // the answer, then retries.
        const std::int64_t left = deadline - m_timing->nowMs();
        if (left <= 0)
            return false;
        m_timing->waitFor(m_fd, POLLOUT, int(left));
    }
    return true;
}

namespace msg {

// Connection messages begin with the shown name given to connectTo.
QString connected(const QString& name) { return name + QStringLiteral("に接続しました。"); }
QString disconnected(const QString& name) { return name + QStringLiteral("への接続が切断されました。"); }
QString cannotConnect(const QString& name) { return name + QStringLiteral("へ接続できません。"); }

QString commandTimedOut(int code)
{
    return QStringLiteral("SendCmdThreadエラー Command=") + hex4(code) + QStringLiteral(" 応答なし");
}

QString commandWrongLength(int code, int length)
{
    return QStringLiteral("SendCmdThreadエラー Command=") + hex4(code)
        + QStringLiteral(" AnsLength <> 8 = %1 <> 8").arg(length);
}

QString readTimedOut(int code)
{
    return QStringLiteral("RcvDataThreadエラー Command=") + hex4(code) + QStringLiteral(" 応答なし");
}

QString readWrongLength(int code, int length, int byteCount)
{
    return QStringLiteral("RcvDataThreadエラー Command=") + hex4(code)
        + QStringLiteral(" AnsLength <> USBRCount+8 = %1 <> %2+8").arg(length).arg(byteCount);
}

} // namespace msg

} // namespace seiran::link
