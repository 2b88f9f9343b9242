#include "FamilyKey.h"

QString familyKey(QStringView name)
{
    QString k;
    k.reserve(name.size());
    for (QChar c : name) {
        if (c == u' ')
            continue;
        k += c.unicode() < 128 ? c.toLower() : c;
    }
    return k;
}
