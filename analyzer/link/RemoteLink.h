#pragma once

#include "RemoteExchange.h"
#include "link/LinkTiming.h"
#include "link/RemoteWire.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace seiran {
struct DeviceState;
class MessageLog;
}

namespace seiran::link {

inline constexpr int kAnswerTimeoutMs = 20000;

// The TCP client of the remote instrument. Each SendCommand or ReceiveData of the device layer
// becomes one request; the exchange then waits on the socket, with a 20 s deadline, until the
// answer carrying its sequence number has arrived. Exchanges run one at a time (the link lock),
// on the caller's thread, which they block, as a USB transfer does.
//
// Connection events follow the connection: connected clears InterfaceError, a lost or failed
// connection sets it, so the device layer refuses every command until the user connects again.
class RemoteLink final : public RemoteExchange {
public:
    // timing: nullptr for real time.
    RemoteLink(DeviceState& device, MessageLog& log, std::unique_ptr<LinkTiming> timing = nullptr);
    ~RemoteLink() override;
    RemoteLink(const RemoteLink&) = delete;
    RemoteLink& operator=(const RemoteLink&) = delete;

    // Connects to `host` (a host name or an IPv4 address) on `port`, within the time-out; the
    // events log under `shownName`. True when the connection is up.
    bool connectTo(const QString& host, int port, const QString& shownName);
    // Closes the connection; a connection that was up reports its loss.
    void disconnect();
    // Closes the connection at program end, with no event.
    void closeQuietly();
    bool isConnected() const { return m_fd >= 0; }

    void sendCommand(int module, int command, int byteCount, std::span<const std::uint32_t> params) override;
    void receiveData(int module, int command, int byteCount, std::span<std::uint32_t> dest) override;
    std::uint32_t failedExchanges() const override { return m_failed; }

    // The time-out of an exchange; tests shorten it, the program keeps 20 s.
    void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }
    const AnswerStore& store() const { return m_store; }
    // The receive buffer: the last claimed data answer, header included.
    std::span<const std::uint8_t> receiveBuffer() const { return m_receiveBuffer; }

private:
    enum class Outcome { Claimed, TimedOut, Lost };

    bool exchange(int module, int code, int byteCount, int requestLength, bool isRead);
    Outcome awaitAnswer(std::uint32_t sequence, std::int64_t deadline);
    bool sendAll(int length, std::int64_t deadline);
    bool readSome(std::int64_t deadline, bool& lost);
    void connectionLost();
    void closeSocket();

    DeviceState& m_device;
    MessageLog& m_log;
    std::unique_ptr<LinkTiming> m_timing;
    std::mutex m_lock;
    int m_fd = -1;
    QString m_name;
    int m_timeoutMs = kAnswerTimeoutMs;
    std::uint32_t m_failed = 0;

    AnswerStore m_store;
    AnswerReader m_reader{m_store, m_log};
    std::array<std::uint8_t, kMaxRequestBytes> m_request{};
    // Bytes read from the socket and not yet taken by the reader.
    std::array<std::uint8_t, 16384> m_inbox{};
    std::size_t m_inboxStart = 0;
    std::size_t m_inboxEnd = 0;
    std::array<std::uint8_t, kAnswerHeaderBytes + kMaxAnswerPayload> m_receiveBuffer{};
    Answer m_parkedClaim;
    const Answer* m_claimedAnswer = nullptr;
};

// Messages of the link's connection and exchanges.
namespace msg {
QString connected(const QString& name);
QString disconnected(const QString& name);
QString cannotConnect(const QString& name);
QString commandTimedOut(int code);
QString commandWrongLength(int code, int length);
QString readTimedOut(int code);
QString readWrongLength(int code, int length, int byteCount);
} // namespace msg

} // namespace seiran::link
