#include "FamilyKey.h"

#include <QHashFunctions>

#include <cstdint>

namespace {

// The next character of a name's compared form from `at` on; -1 past its
// end.
int nextKeyChar(QStringView name, qsizetype &at)
{
    while (at < name.size()) {
        const QChar c = name[at++];
        if (c == u' ')
            continue;
        return c.unicode() < 128 ? c.toLower().unicode() : c.unicode();
    }
    return -1;
}

} // namespace

bool operator==(const ComparedName &a, const ComparedName &b)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        const int x = nextKeyChar(a.name, i);
        if (x != nextKeyChar(b.name, j))
            return false;
        if (x < 0)
            return true;
    }
}

std::size_t qHash(const ComparedName &n, std::size_t seed)
{
    std::uint64_t h = 14695981039346656037ull;   // FNV-1a over the compared form
    qsizetype at = 0;
    for (int c; (c = nextKeyChar(n.name, at)) >= 0;) {
        h ^= std::uint64_t(c);
        h *= 1099511628211ull;
    }
    return qHash(quint64(h), seed);
}
