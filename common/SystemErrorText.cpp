/*
 * Turns failed file operations into reasons a user can read. systemErrorText maps an errno value
 * to a fixed text. The two file helpers never read errno: they look at the path with QFileInfo,
 * choose an errno themselves, and otherwise fall back to Qt's or the caller's text. Their answer
 * reflects the file system as it is when they are called, which may differ from the moment the
 * operation failed.
 */
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace seiran {

QString systemErrorText(int errorNumber)
{
    // Several numbers share one text (EACCES and EPERM, EMFILE and ENFILE, EBUSY and ETXTBSY). Any
    // unlisted number n gives n followed by strerror's text for n in parentheses.
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral("指定されたファイルまたはフォルダが見つかりません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case ENOSPC:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限を超えました。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case EISDIR:
        return QStringLiteral("フォルダです。");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダではないものがあります。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎるか、循環しています。");
    case EIO:
        return QStringLiteral("入出力エラーが発生しました。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます。");
    case ENOMEM:
        return QStringLiteral("メモリが足りません。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルは使用中です。");
    default:
        return QStringLiteral("システムエラー %1（%2）").arg(errorNumber).arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

QString fileErrorText(const QFile& file)
{
    // The checks run from most basic to least: a missing name is reported before a folder in its
    // place, and readability last. Only when all three pass is Qt's errorString used.
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return systemErrorText(ENOENT);
    if (info.isDir())
        return systemErrorText(EISDIR);
    if (!info.isReadable())
        return systemErrorText(EACCES);
    return file.errorString();
}

QString fileWriteErrorText(const QString& path, const QString& otherwise)
{
    // The containing folder is judged first, so a missing parent or a non-folder parent is
    // reported before anything about the file itself.
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return systemErrorText(ENOENT);
    if (!folder.isDir())
        return systemErrorText(ENOTDIR);
    if (info.isDir())
        return systemErrorText(EISDIR);
    // An existing file must be writable, and the folder must be writable in every case; an
    // unwritable folder is refused even when the file itself is writable.
    if ((info.exists() && !info.isWritable()) || !folder.isWritable())
        return systemErrorText(EACCES);
    return otherwise;
}

} // namespace seiran
