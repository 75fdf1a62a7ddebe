/*
 * Fixed texts and one formatter that the remote login logs when it refuses a server or finds it
 * unchanged. The formatter wraps a version text such as serverVersionText builds.
 */
#pragma once

#include <QString>

// The texts of the remote login.
namespace seiran::link::msg {

inline const QString kVersionMismatch = QStringLiteral("サーバーソフトとこのソフトのバージョンが異なります。");
inline QString serverVersionIs(const QString& version)
{
    return QStringLiteral("サーバーソフト TobiraServer.exe のバージョンは、") + version + QStringLiteral("です。");
}
inline const QString kUserIdRefused = QStringLiteral("ユーザーIDのエラーです。");
inline const QString kPasswordRefused = QStringLiteral("パスワードのエラーです。");
inline const QString kServerInUse = QStringLiteral("リモートロジアナを既に利用している人がいます。");
inline const QString kSameServer = QStringLiteral("利用可能です。");

} // namespace seiran::link::msg
