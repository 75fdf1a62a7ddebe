#include "RemoteStart.h"

#include "DeviceState.h"
#include "core/AnalyzerState.h"
#include "link/RemoteLogin.h"

#include <QInputDialog>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>

namespace seiran::app {

bool prepareRemoteStart(AnalyzerState& state, const QString& target, const QString& user)
{
    if (!setRemoteTarget(state.remote, target)) {
        std::fprintf(stderr, "seiran: --remote takes HOST or HOST:PORT (port 1 to 65535), not '%s'\n",
                     target.toUtf8().constData());
        return false;
    }
    state.remote.UserID = user;
    if (const char* password = std::getenv("SEIRAN_PASSWORD")) {
        state.remote.Password = QString::fromLocal8Bit(password);
    } else {
        bool ok = false;
        const QString typed = QInputDialog::getText(nullptr, QStringLiteral("インターフェース"), QStringLiteral("パスワード"),
                                                    QLineEdit::Password, QString(), &ok);
        if (ok)
            state.remote.Password = typed;
    }
    state.device.InterfaceKind = kInterfaceRemote;
    return true;
}

} // namespace seiran::app
