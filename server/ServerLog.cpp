/*
 * Local date and time for connection lines, hour without a leading zero.
 */
#include "ServerLog.h"

#include <QDateTime>

namespace seiran::server {

QString logTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

} // namespace seiran::server
