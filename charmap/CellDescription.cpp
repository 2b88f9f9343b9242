/*
 * Formats one byte and its already decoded text as a single line, joining several code points with
 * commas.
 */
#include "CellDescription.h"

#include "text/UnicodeName.h"

#include <QStringList>

QString CellDescription::text(int code, const QString &decoded)
{
    const QString byte = QStringLiteral("0x") + QStringLiteral("%1").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    if (decoded.isEmpty())
        return byte + QStringLiteral(": no character");
    QStringList points;
    for (const char32_t cp : decoded.toUcs4()) {
        // Four digits are a minimum: 0x41 gives U+0041, while 0x1F600 keeps all five as U+1F600.
        const QString hex = QStringLiteral("U+") + QStringLiteral("%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper();
        const QString name = UnicodeName::of(cp);
        points.append(name.isEmpty() ? hex : hex + QLatin1Char(' ') + name);
    }
    return byte + QStringLiteral(": ") + points.join(QStringLiteral(", "));
}
