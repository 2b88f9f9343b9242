#pragma once

#include "FamilyKey.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

typedef struct _FcPattern FcPattern;
typedef struct _FcFontSet FcFontSet;
typedef struct _FcConfig FcConfig;

// The installed faces as fontconfig reports them, read once at start: every
// English family name and its faces, and the face fontconfig picks for a
// name, weight and slant, with what fontconfig says about drawing it.
class FaceCatalogue {
public:
    struct FaceRecord {
        FcPattern *pattern = nullptr;   // belongs to the kept config's font set
        const char *file = nullptr;     // inside the pattern
        int index = 0;
        int weight = 0;
        int slant = 0;
        bool application = false;       // from a file opened for this run
    };

    // The face a request resolves to, and what the font system adds to it:
    // bold and oblique where the face lacks them. face < 0: no face at all.
    struct Resolution {
        int face = -1;
        bool bold = false;
        bool italic = false;
        bool operator==(const Resolution &) const = default;
    };

    // fontconfig's settings for drawing the resolved face.
    struct Rendering {
        bool antialias = true;
        bool hinting = true;
        bool autohint = false;
        int hintStyle = 1;              // FC_HINT_SLIGHT
        bool embolden = false;
        bool hasMatrix = false;
        double xx = 1, xy = 0, yx = 0, yy = 1;
        bool operator==(const Rendering &) const = default;
    };

    // How long the first read of the installed fonts may hold the start:
    // fontconfig not done by then, the catalogue starts empty and fills when
    // it is (takeInRead()).
    static constexpr int ReadBoundMs = 3000;

    // `readBoundMs`: how long the read may hold the construction.
    explicit FaceCatalogue(int readBoundMs = ReadBoundMs);
    ~FaceCatalogue();
    FaceCatalogue(const FaceCatalogue &) = delete;
    FaceCatalogue &operator=(const FaceCatalogue &) = delete;

    // Every English family name, each once, plus "Default", sorted ignoring
    // case with the user's collation.
    const QStringList &names() const { return m_names; }

    // False while fontconfig is still reading the installed fonts, past the
    // bound: the catalogue is empty meanwhile.
    bool isRead() const { return !m_reading; }
    // Runs `ended` once the read that is still going on ends, on the thread
    // that ends it; at once when there is none.
    void whenRead(std::function<void()> ended);
    // Fills the catalogue from a read that has ended since; false when there
    // is none (still reading, or read long ago).
    bool takeInRead();

    // "Default" (any case) resolves to the desktop's general UI family.
    Resolution resolve(const QString &family, bool bold, bool italic);
    const Rendering &rendering(const QString &family, bool bold, bool italic);

    // fontconfig's rules for drawing families in a style, run on another
    // thread ahead of need (on a desktop's configuration they take a fifth
    // of a millisecond a family): lookAhead() hands over the families not
    // yet known, run() runs anywhere (it reads only fontconfig's config and
    // the faces), and a resolve() or rendering() here takes in what the
    // finished lookups found. Nothing when there is nothing to look up.
    class Lookup {
    public:
        Lookup();
        ~Lookup();
        void run();
        // After run(): the files of the faces found, each once.
        std::vector<const char *> files() const;

    private:
        friend class FaceCatalogue;
        struct Item;
        FcConfig *m_config = nullptr;
        const std::vector<FaceRecord> *m_faces = nullptr;
        std::vector<Item> m_items;
        std::atomic<bool> m_done{false};
    };
    std::shared_ptr<Lookup> lookAhead(const QStringList &families, bool bold, bool italic);
    // fontconfig matches run on this thread, for tests and benchmarks.
    int matchesHere() const { return m_matches; }
    // The config the faces were read from, kept for the catalogue's life.
    FcConfig *config() const { return m_config; }

    const FaceRecord &face(int id) const { return m_faces[std::size_t(id)]; }
    int faceCount() const { return int(m_faces.size()); }
    // The family name Qt knows the face by, and its style name.
    QString qtFamilyOf(int id) const;
    QString styleOf(int id) const;

    const QString &defaultFamily();
    static bool isDefaultName(const QString &family);

    // A font file for this run only: fontconfig reads its faces into the
    // config's application fonts and they join the list. The families it
    // carries, each once; empty when fontconfig finds no face in it. No
    // lookup may be running.
    QStringList addFile(const QByteArray &file);
    // The files of a family's installed faces (not those of opened files).
    QStringList installedFiles(const QString &family) const;
    const QByteArrayList &applicationFiles() const { return m_appFiles; }
    // The folders fontconfig read the installed fonts from, subfolders too.
    QStringList fontDirs() const;

    // fontconfig's fonts read afresh, as at start, with the given opened
    // files among them: on any thread, and taken in here by reload(). A face
    // keeps its number while its file and index stay; one whose file went
    // is left out of every family.
    // The faces' numbers by file and index as they are now (gone ones too),
    // taken here for a fresh read to number its faces by on its own thread;
    // reload() numbers them itself when the catalogue changed since.
    struct Places {
        QHash<QByteArray, int> byFile;
        int faces = 0;
        std::uint64_t generation = 0;
    };
    std::shared_ptr<const Places> places() const;

    class Fresh {
    public:
        explicit Fresh(const QByteArrayList &appFiles, std::shared_ptr<const Places> places = {});
        ~Fresh();
        Fresh(const Fresh &) = delete;
        Fresh &operator=(const Fresh &) = delete;
        // What was read, until reload() takes it; null when fontconfig failed.
        const FaceCatalogue *catalogue() const { return m_built.get(); }

    private:
        friend class FaceCatalogue;
        QByteArrayList m_appFiles;
        // The faces, families and names of the new config, built where the
        // fonts were read, so that taking them in is only a swap and a
        // renumbering; owns the config until then.
        std::unique_ptr<FaceCatalogue> m_built;
        std::shared_ptr<const Places> m_places;
        std::vector<int> m_oldNumber;   // of each built face: the number it takes over, or -1
    };
    // No lookup may be running. Returns the number each face of the fresh
    // catalogue has from now on (empty when nothing was taken in).
    std::vector<int> reload(std::unique_ptr<Fresh> fresh);

private:
    // Run by the read on its thread before it reads, for tests that hold
    // the read up (FontSystemTesting.h).
    friend class FontSystemTestAccess;
    static std::function<void()> s_readStarts;
    // A catalogue of the given config (owned from here on), or of none.
    explicit FaceCatalogue(FcConfig *config);

    // One a family name: 10,000 of them are made at start, so a style's
    // drawing settings are a number in m_renderings rather than a copy.
    struct Family {
        std::vector<int> faces;     // empty: a name no face carries
        FcFontSet *set = nullptr;   // those faces, for FcFontSetMatch
        std::array<Resolution, 4> res;
        std::array<std::uint32_t, 4> rend{};
        std::uint8_t resolved = 0;  // bit per (bold, italic)
        std::uint8_t rendered = 0;
        std::uint8_t looking = 0;   // handed to a lookup
    };

    struct Reading;
    // The families and names made of the faces, and their fontconfig sets.
    void clearFamilies();
    void load(FcConfig *config);
    void addFace(FcPattern *p, bool application);
    void addNames(int id);
    void addNew(FcPattern *p, bool application);
    void addName(const QString &name, int face);
    int familyId(const QString &name, bool *newName);
    void noteQtFamilies(int id) const;
    void sortQtFamilies() const;
    static std::size_t qtFamilyKey(const QString &name);
    void sortNames();
    Family &familyFor(const QString &name);
    Resolution match(Family &fam, const QString &name, bool bold, bool italic, Rendering *rendering);
    Resolution synthesised(int face, bool bold, bool italic) const;
    // The place of a style in a family's per-style tables and bits.
    static int slotOf(bool bold, bool italic) { return (bold ? 2 : 0) | (italic ? 1 : 0); }
    // A style's face and drawing settings noted as known; what was known
    // already stays.
    void note(Family &fam, int slot, const Resolution &res, const Rendering &rendering);
    // The number of these settings in m_renderings, added when new.
    std::uint32_t renderingId(const Rendering &rendering);
    FcFontSet *setOf(Family &fam);
    static int faceAmong(FcPattern *match, const std::vector<int> &faces, const std::vector<FaceRecord> &all);
    void takeInLookups();
    int faceOf(FcPattern *match);
    // The faces (with a pattern) ordered by file and index, for faceOf().
    void sortFacesByFile();
    bool fileBefore(int a, const char *file, int index) const;
    // Where a face of this file and index is or would go in m_faceByFile.
    std::vector<int>::iterator fileSlot(const char *file, int index);
    const QString &nameFor(const QString &family);

    FcConfig *m_config = nullptr;
    std::shared_ptr<Reading> m_reading;   // the read past the bound, until taken in
    std::vector<FaceRecord> m_faces;
    std::vector<int> m_faceByFile;         // by file and index, sorted at first need
    std::deque<Family> m_families;   // grows at every name asked for: no regrowing
    QHash<QString, int> m_familyByName;    // exact name
    QHash<ComparedName, int> m_familyByKey;   // as fontconfig compares names
    QStringList m_names;

    // Qt knows a family from several foundries as "Family [foundry]".
    // A name's key is the hash of its lower-case form: no copy of 10,000
    // names is kept for the few faces Qt draws.
    struct QtFamily {
        std::size_t key = 0;
        const char *foundry = nullptr;   // inside a face's pattern
        bool severalFoundries = false;
    };
    mutable std::vector<QtFamily> m_qtFamilies;   // by key, at first need
    mutable bool m_qtFamiliesKnown = false;

    QByteArrayList m_appFiles;             // opened for this run, in order
    int m_appSeen = 0;                     // application fonts taken in
    // The file names of faces whose files went at a reload, kept for
    // whatever still holds their numbers.
    std::vector<QByteArray> m_goneFiles;

    // The distinct drawing settings met: a handful on any desktop. A deque,
    // so that rendering()'s references stay put as it grows.
    std::deque<Rendering> m_renderings;
    std::unordered_multimap<std::size_t, std::uint32_t> m_renderingByHash;

    std::vector<std::shared_ptr<Lookup>> m_lookups;   // handed over, not yet taken in
    int m_matches = 0;

    QString m_defaultName;
    bool m_defaultKnown = false;
    std::uint64_t m_generation = 0;   // one more at each change of the faces
};
