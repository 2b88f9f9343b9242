#include "FamilyKey.h"

#include "Fnv1a.h"

#include <QHashFunctions>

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

// The next byte of a UTF-8 name's compared form from `p` on; 0 at its end.
unsigned char nextKeyByte(const char *&p)
{
    while (*p == ' ')
        ++p;
    if (!*p)
        return 0;
    const char c = *p++;
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c);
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
    std::uint64_t h = Fnv1aBasis;
    qsizetype at = 0;
    for (int c; (c = nextKeyChar(n.name, at)) >= 0;)
        h = fnv1aStep(h, std::uint64_t(c));
    return qHash(quint64(h), seed);
}

std::uint64_t comparedNameHash(const char *name)
{
    std::uint64_t h = Fnv1aBasis;
    while (const unsigned char c = nextKeyByte(name))
        h = fnv1aStep(h, c);
    return h;
}

int compareNames(const char *a, const char *b)
{
    for (;;) {
        const unsigned char x = nextKeyByte(a), y = nextKeyByte(b);
        if (x != y || !x)
            return int(x) - int(y);
    }
}
