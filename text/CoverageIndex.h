#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <mutex>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _FcCharSet FcCharSet;

// Which families can show a text: each family's regular face (upright, the
// weight and width nearest to regular) and the characters it maps, read from
// fontconfig's character sets, which its cache already holds; no font file
// is opened. The faces are listed once, at the first question (or build()).
class CoverageIndex {
public:
    // The faces of `config`, which is kept referenced while the index lives.
    explicit CoverageIndex(FcConfig *config);
    ~CoverageIndex();
    CoverageIndex(const CoverageIndex &) = delete;
    CoverageIndex &operator=(const CoverageIndex &) = delete;

    // Lists the faces now, once; any thread may call it.
    void build();

    // The character set of each family's regular face, in the order given
    // (from one thread at a time).
    // A name no face carries (a generic name such as "sans-serif") gets the
    // set of the face fontconfig matches for it; null when there is none.
    std::vector<const FcCharSet *> charsets(const QStringList &families);

    // The places in `sets` of those that map every character of `text`
    // that is not white space; a null set maps none.
    static std::vector<int> covering(const std::vector<const FcCharSet *> &sets, QStringView text);
    // The characters covering() asks for, each once.
    static std::vector<char32_t> charactersOf(QStringView text);

    // Faces listed (after build()).
    int faceCount() const { return m_faceCount; }

private:
    struct Regular {
        const FcCharSet *charset = nullptr;
        int slant = 0;
        int weight = 0;
        double width = 0;
    };
    // A family as fontconfig compares names (ASCII case and spaces aside),
    // by the hash of that form and a name of it inside a face's pattern: no
    // copy of each of 10,000 names is made.
    struct Named {
        std::uint64_t hash = 0;
        const char *name = nullptr;
        Regular regular;
    };
    static bool keyBefore(const Named &a, const Named &b);
    const FcCharSet *matched(const QString &family);

    FcConfig *m_config = nullptr;   // holds the faces and the character sets handed out
    std::once_flag m_built;
    int m_faceCount = 0;
    std::vector<Named> m_byKey;   // sorted by hash, then compared form
    QHash<QString, const FcCharSet *> m_matched;
    std::vector<void *> m_matches;     // patterns behind m_matched
};
