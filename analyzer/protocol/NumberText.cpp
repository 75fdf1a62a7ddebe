/*
 * Scans each character: any other character returns false at once, and the digit flag makes an
 * empty or sign-only text fail.
 */
#include "protocol/NumberText.h"

namespace seiran {

bool IsNumberText(const QString& text)
{
    bool digit = false;
    for (const QChar ch : text) {
        if (ch >= u'0' && ch <= u'9')
            digit = true;
        else if (ch != u'.' && ch != u'+' && ch != u'-')
            return false;
    }
    return digit;
}

} // namespace seiran
