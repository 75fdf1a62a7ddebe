/*
 * Checks the remote start options before the window exists, then copies the prepared server and
 * credentials into the window's state. prepareRemoteStart gives takeRemoteOptions a callback that
 * it may call to ask for the password in a masked input box. startOnRemote copies whatever
 * `remote` holds, so it belongs after a successful prepareRemoteStart.
 */
#include "RemoteStart.h"

#include "DeviceState.h"
#include "core/AnalyzerState.h"
#include "link/RemoteLogin.h"

#include <QInputDialog>
#include <QLineEdit>

#include <cstdio>
#include <optional>

namespace seiran::app {

bool prepareRemoteStart(RemoteSettings& remote, const QString& target, const QString& user)
{
    const QString refused = takeRemoteOptions(remote, target, user, []() -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(nullptr, QStringLiteral("インターフェース"), QStringLiteral("パスワード"),
                                                    QLineEdit::Password, QString(), &ok);
        // Cancelling the box yields no password at all, which is kept distinct from an empty
        // password typed and accepted.
        if (!ok)
            return std::nullopt;
        return typed;
    });
    // An empty refusal means every option was taken; otherwise the text is the reason printed
    // below.
    if (refused.isEmpty())
        return true;
    std::fprintf(stderr, "seiran: %s\n", refused.toUtf8().constData());
    return false;
}

void startOnRemote(AnalyzerState& state, const RemoteSettings& remote)
{
    state.remote.ServerHost = remote.ServerHost;
    state.remote.ServerAddress = remote.ServerAddress;
    state.remote.port = remote.port;
    state.remote.UserID = remote.UserID;
    state.remote.Password = remote.Password;
    state.device.InterfaceKind = kInterfaceRemote;
}

} // namespace seiran::app
