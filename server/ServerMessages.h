#pragma once

#include "ProductVersion.h"

#include <QString>

// The texts the device server writes to its connection log and shows in its window.
namespace seiran::server::msg {

inline const QString kCaption = QStringLiteral("セイランサーバー");
inline const QString kApplicationTitle = QStringLiteral("TobiraServer");
inline const QString kProductName = QString::fromUtf8(kServerProductName);
inline const QString kVersionText = QString::fromUtf8(kServerVersionText);

inline const QString kSetCredentials = QStringLiteral("ユーザーIDとパスワードを設定してください。");
inline const QString kUserIdEmpty = QStringLiteral("ユーザーIDが空白です。");
inline const QString kPasswordEmpty = QStringLiteral("パスワードが空白です。");
inline const QString kCredentialsSet = QStringLiteral("ユーザーIDとパスワードが設定されました。");
// A credential the login format cannot carry (more than 32 bytes); the setting is kept.
inline const QString kCredentialTooLong = QStringLiteral("ユーザーIDとパスワードは32バイト以内で設定してください。");

inline const QString kUserIdOk = QStringLiteral("ユーザーID認証 OK");
inline const QString kUserIdError = QStringLiteral("ユーザーID認証 エラー");
inline const QString kPasswordOk = QStringLiteral("パスワード認証 OK");
inline const QString kPasswordError = QStringLiteral("パスワード認証 エラー");

inline const QString kConnected = QStringLiteral("　接続　IPアドレス=");
inline const QString kDisconnected = QStringLiteral("　切断　IPアドレス=");
inline const QString kHostName = QStringLiteral("　マシン名=");
inline const QString kConnectionError = QStringLiteral("への接続エラーです。");

// Robustness: what the server did about a connection it would not serve.
inline const QString kInvalidRequest = QStringLiteral("　不正な要求のため切断しました。　IPアドレス=");
inline const QString kRequestTimeout = QStringLiteral("　要求が時間内に届かないため切断しました。　IPアドレス=");
inline const QString kTooManyConnections = QStringLiteral("　接続数が上限のため切断しました。　IPアドレス=");
inline const QString kAnswerBacklog = QStringLiteral("　応答を受け取らないため切断しました。　IPアドレス=");
inline const QString kLoginDelayed = QStringLiteral("　ログインの失敗が続いたため、応答を遅らせます。　IPアドレス=");
inline const QString kListenFailed = QStringLiteral("ポート%1で接続を待てません。");
// Without a window, the line that tells a service manager or a script the server is ready (and
// on which port, when it was asked to pick one).
inline const QString kListening = QStringLiteral("ポート%1で接続を待っています。");

// The relay's own messages (the server's copy of the device layer).
inline const QString kWriteCountNotMultipleOf8 = QStringLiteral("USBWCount-2が8の倍数ではありません。");
inline const QString kWriteCountOutOfRange = QStringLiteral("USBWCount-2が範囲外です。");
inline const QString kEndpointInvalid = QStringLiteral("USBエンドポイントが不正です。");

} // namespace seiran::server::msg
