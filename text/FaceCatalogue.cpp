#include "FaceCatalogue.h"

#include "FamilyKey.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

const char *fcRaw(FcPattern *p, const char *object, int n)
{
    FcChar8 *v = nullptr;
    if (FcPatternGetString(p, object, n, &v) != FcResultMatch)
        return nullptr;
    return reinterpret_cast<const char *>(v);
}

QString fcString(FcPattern *p, const char *object, int n)
{
    return QString::fromUtf8(fcRaw(p, object, n));
}

int fcInt(FcPattern *p, const char *object, int fallback)
{
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

bool fcBool(FcPattern *p, const char *object, bool fallback)
{
    FcBool v = FcFalse;
    return FcPatternGetBool(p, object, 0, &v) == FcResultMatch ? v != FcFalse : fallback;
}

bool isEnglish(const char *lang)
{
    return !lang || !*lang || std::strcmp(lang, "en") == 0 || std::strncmp(lang, "en-", 3) == 0;
}

bool sameLang(const char *a, const char *b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// One allocation a key: a reload makes one for each of 10,000 faces on the
// main thread.
QByteArray fileKey(const char *file, int index)
{
    const qsizetype length = qsizetype(std::strlen(file));
    QByteArray key(length + 1 + qsizetype(sizeof index), Qt::Uninitialized);
    std::memcpy(key.data(), file, std::size_t(length));
    key[length] = '\0';
    std::memcpy(key.data() + length + 1, &index, sizeof index);
    return key;
}

FaceCatalogue::Rendering renderingOf(FcPattern *m)
{
    FaceCatalogue::Rendering r;
    r.antialias = fcBool(m, FC_ANTIALIAS, true);
    r.hinting = fcBool(m, FC_HINTING, true);
    r.autohint = fcBool(m, FC_AUTOHINT, false);
    r.hintStyle = fcInt(m, FC_HINT_STYLE, FC_HINT_SLIGHT);
    r.embolden = fcBool(m, FC_EMBOLDEN, false);
    FcMatrix *matrix = nullptr;
    if (FcPatternGetMatrix(m, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix) {
        r.xx = matrix->xx;
        r.xy = matrix->xy;
        r.yx = matrix->yx;
        r.yy = matrix->yy;
        r.hasMatrix = !(r.xx == 1 && r.xy == 0 && r.yx == 0 && r.yy == 1);
    }
    return r;
}

} // namespace

// fontconfig's read of the installed fonts, on a thread of its own, so that
// a read that does not end (a font file fontconfig opens and waits on) does
// not hold the program. fontconfig opens every file of a folder whose cache
// is out of date, with a plain open(): a FIFO among them waits for a writer
// for ever. The thread waiting for the read opens each FIFO of the font
// folders for writing now and then, which lets fontconfig's open return; it
// then reads nothing and leaves the file out.
struct FaceCatalogue::Reading {
    std::mutex lock;
    std::condition_variable ended;
    FcConfig *config = nullptr;
    bool done = false;
    std::function<void()> whenDone;

    ~Reading()
    {
        if (config)
            FcConfigDestroy(config);
    }

    // fontconfig's current config, read now unless it was: Qt's font
    // database reads the same one rather than the font folders a second
    // time.
    static FcConfig *currentConfig() { return FcConfigReference(nullptr); }

    // `read` on a thread of its own.
    static std::shared_ptr<Reading> start(FcConfig *(*read)() = currentConfig)
    {
        auto reading = std::make_shared<Reading>();
        std::thread([reading, read, readStarts = s_readStarts] {
            if (readStarts)
                readStarts();
            FcConfig *config = read();
            std::function<void()> whenDone;
            {
                const std::lock_guard guard(reading->lock);
                reading->config = config;
                reading->done = true;
                whenDone = std::move(reading->whenDone);
            }
            reading->ended.notify_all();
            if (whenDone)
                whenDone();
        }).detach();
        return reading;
    }

    // Waits up to `ms`, letting fontconfig past the FIFOs of the font
    // folders meanwhile; true when the read has ended.
    bool wait(int ms)
    {
        using namespace std::chrono;
        // Most reads end in a few milliseconds, from fontconfig's caches:
        // only a longer one has its folders looked through.
        constexpr milliseconds Quick(100), Poke(20);
        const auto deadline = steady_clock::now() + milliseconds(ms);
        std::unique_lock guard(lock);
        if (ended.wait_until(guard, std::min(deadline, steady_clock::now() + Quick), [this] { return done; }))
            return true;
        if (steady_clock::now() >= deadline)
            return false;
        guard.unlock();
        const std::vector<std::string> fifos = fifosOfFontFolders();
        guard.lock();
        while (!done && steady_clock::now() < deadline) {
            guard.unlock();
            for (const std::string &fifo : fifos)
                letReaderPast(fifo.c_str());
            guard.lock();
            ended.wait_until(guard, std::min(deadline, steady_clock::now() + Poke), [this] { return done; });
        }
        return done;
    }

    // Past the bound: a thread of its own goes on letting fontconfig past
    // the FIFOs until the read ends.
    static void keepLettingPast(const std::shared_ptr<Reading> &reading)
    {
        std::thread([reading] {
            while (!reading->wait(60 * 1000)) {
            }
        }).detach();
    }

    static void letReaderPast(const char *fifo)
    {
        // Fails at once when nobody waits to read it.
        const int fd = ::open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0)
            ::close(fd);
    }

    // The FIFOs in the configured font folders and their subfolders.
    static std::vector<std::string> fifosOfFontFolders()
    {
        std::vector<std::string> fifos;
        FcConfig *config = FcInitLoadConfig();
        if (!config)
            return fifos;
        std::vector<std::string> folders;
        if (FcStrList *dirs = FcConfigGetFontDirs(config)) {
            while (FcChar8 *dir = FcStrListNext(dirs))
                folders.emplace_back(reinterpret_cast<const char *>(dir));
            FcStrListDone(dirs);
        }
        FcConfigDestroy(config);
        // Folders seen, against links that loop; and a bound on the walk.
        std::vector<std::pair<dev_t, ino_t>> seen;
        constexpr std::size_t MaxFolders = 20000;
        while (!folders.empty() && seen.size() < MaxFolders) {
            const std::string folder = std::move(folders.back());
            folders.pop_back();
            struct stat st {};
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
                || std::find(seen.begin(), seen.end(), std::pair{st.st_dev, st.st_ino}) != seen.end())
                continue;
            seen.emplace_back(st.st_dev, st.st_ino);
            DIR *dir = ::opendir(folder.c_str());
            if (!dir)
                continue;
            while (const dirent *entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                const std::string path = folder + '/' + entry->d_name;
                unsigned char type = entry->d_type;
                if (type == DT_LNK || type == DT_UNKNOWN) {
                    struct stat target {};
                    if (::stat(path.c_str(), &target) != 0)
                        continue;
                    type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISFIFO(target.st_mode) ? DT_FIFO : DT_REG;
                }
                if (type == DT_DIR)
                    folders.push_back(path);
                else if (type == DT_FIFO)
                    fifos.push_back(path);
            }
            ::closedir(dir);
        }
        return fifos;
    }
};

std::function<void()> FaceCatalogue::s_readStarts;

FaceCatalogue::FaceCatalogue(int readBoundMs)
{
    std::shared_ptr<Reading> reading = Reading::start();
    if (!reading->wait(readBoundMs)) {
        Reading::keepLettingPast(reading);
        m_reading = std::move(reading);
        return;
    }
    FcConfig *config = std::exchange(reading->config, nullptr);
    load(config);
}

void FaceCatalogue::whenRead(std::function<void()> ended)
{
    if (!m_reading) {
        if (ended)
            ended();
        return;
    }
    {
        const std::lock_guard guard(m_reading->lock);
        if (!m_reading->done) {
            m_reading->whenDone = std::move(ended);
            return;
        }
    }
    if (ended)
        ended();
}

bool FaceCatalogue::takeInRead()
{
    if (!m_reading)
        return false;
    FcConfig *config = nullptr;
    {
        const std::lock_guard guard(m_reading->lock);
        if (!m_reading->done)
            return false;
        config = std::exchange(m_reading->config, nullptr);
    }
    m_reading.reset();
    // Nothing was known while reading: what was asked meanwhile resolved to
    // no face, and is asked again.
    clearFamilies();
    load(config);
    return true;
}

FaceCatalogue::FaceCatalogue(FcConfig *config)
{
    load(config);
}

FaceCatalogue::~FaceCatalogue()
{
    for (Family &fam : m_families)
        if (fam.set)
            FcFontSetDestroy(fam.set);
    if (m_config)
        FcConfigDestroy(m_config);
}

void FaceCatalogue::clearFamilies()
{
    for (Family &fam : m_families)
        if (fam.set)
            FcFontSetDestroy(fam.set);
    m_families.clear();
    m_familyByName.clear();
    m_familyByKey.clear();
    m_names.clear();
    m_qtFamilies.clear();
    m_qtFamiliesKnown = false;
    m_faceByFile.clear();
}

bool FaceCatalogue::isDefaultName(const QString &family)
{
    return family.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

void FaceCatalogue::load(FcConfig *config)
{
    // The config is kept referenced, so the faces read here stay valid and
    // every later match sees the same fonts, whatever reloads fontconfig.
    m_config = config;
    if (!m_config)
        return;
    FcFontSet *system = FcConfigGetFonts(m_config, FcSetSystem);
    FcFontSet *application = FcConfigGetFonts(m_config, FcSetApplication);
    m_faces.reserve((system ? system->nfont : 0) + (application ? application->nfont : 0));
    if (system)
        for (int i = 0; i < system->nfont; ++i)
            addFace(system->fonts[i], false);
    for (int i = 0; application && i < application->nfont; ++i)
        addNew(application->fonts[i], true);
    m_appSeen = application ? application->nfont : 0;
    if (!m_names.contains(QStringLiteral("Default")))
        m_names.append(QStringLiteral("Default"));
    sortNames();
}

// An application font that is not an installed face already (a file opened
// twice, or one that is installed).
void FaceCatalogue::addNew(FcPattern *p, bool application)
{
    if (faceOf(p) >= 0)
        return;
    const int before = int(m_faces.size());
    addFace(p, application);
    if (int(m_faces.size()) > before && !m_faceByFile.empty())
        m_faceByFile.insert(fileSlot(m_faces.back().file, m_faces.back().index), before);
}

void FaceCatalogue::addFace(FcPattern *p, bool application)
{
    const char *file = fcRaw(p, FC_FILE, 0);
    const char *family0 = fcRaw(p, FC_FAMILY, 0);
    if (!file || !family0)
        return;
    const int id = int(m_faces.size());
    FaceRecord &f = m_faces.emplace_back();
    f.pattern = p;
    f.file = file;
    f.index = fcInt(p, FC_INDEX, 0);
    f.weight = fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    f.slant = fcInt(p, FC_SLANT, FC_SLANT_ROMAN);
    f.application = application;
    addNames(id);
}

void FaceCatalogue::addNames(int id)
{
    FcPattern *p = m_faces[std::size_t(id)].pattern;
    const char *family0 = fcRaw(p, FC_FAMILY, 0);
    // Every English name lists the face; one with localized names only
    // still shows, under its first.
    bool listed = false;
    const char *name;
    for (int k = 0; (name = fcRaw(p, FC_FAMILY, k)); ++k) {
        const char *lang = fcRaw(p, FC_FAMILYLANG, k);
        if (isEnglish(lang)) {
            addName(QString::fromUtf8(name), id);
            listed = true;
        }
    }
    if (!listed)
        addName(QString::fromUtf8(family0), id);
    // Known again at the next need, with this face among them.
    m_qtFamilies.clear();
    m_qtFamiliesKnown = false;
}

std::size_t FaceCatalogue::qtFamilyKey(const QString &name)
{
    return qHash(name.toLower());
}

// Qt lists a face under its first family name, and under a further name of
// the same language but another style as a family of its own.
void FaceCatalogue::noteQtFamilies(int id) const
{
    FcPattern *p = m_faces[std::size_t(id)].pattern;
    const char *lang0 = fcRaw(p, FC_FAMILYLANG, 0);
    const char *style0 = fcRaw(p, FC_STYLE, 0);
    const char *foundry = fcRaw(p, FC_FOUNDRY, 0);
    const char *name;
    for (int k = 0; (name = fcRaw(p, FC_FAMILY, k)); ++k) {
        if (k == 0) {
            m_qtFamilies.push_back(QtFamily{qtFamilyKey(QString::fromUtf8(name)), foundry, false});
            continue;
        }
        const char *lang = fcRaw(p, FC_FAMILYLANG, k);
        const char *style = fcRaw(p, FC_STYLE, k);
        if (!style)
            style = style0;
        if (sameLang(lang ? lang : lang0, lang0) && !sameLang(style, style0))
            m_qtFamilies.push_back(QtFamily{qtFamilyKey(QString::fromUtf8(name)), foundry, false});
    }
}

int FaceCatalogue::familyId(const QString &name, bool *newName)
{
    if (auto it = m_familyByName.constFind(name); it != m_familyByName.constEnd()) {
        *newName = false;
        return *it;
    }
    const ComparedName key{name};
    int id;
    if (auto kt = m_familyByKey.constFind(key); kt != m_familyByKey.constEnd()) {
        id = *kt;
    } else {
        id = int(m_families.size());
        m_families.emplace_back();
        m_familyByKey.insert(key, id);
    }
    m_familyByName.insert(name, id);
    *newName = true;
    return id;
}

void FaceCatalogue::addName(const QString &name, int face)
{
    bool newName = false;
    const int id = familyId(name, &newName);
    Family &fam = m_families[std::size_t(id)];
    std::vector<int> &list = fam.faces;
    // A name asked for before any face carried it is known, not listed.
    if (newName || list.empty())
        m_names.append(name);
    if (list.empty() || list.back() != face) {
        list.push_back(face);
        // A face that joins later (an opened file) changes what the
        // family's styles resolve to.
        if (fam.set) {
            FcFontSetDestroy(fam.set);
            fam.set = nullptr;
        }
        fam.resolved = fam.rendered = 0;
    }
}

void FaceCatalogue::sortNames()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, int>> keys;
    keys.reserve(std::size_t(m_names.size()));
    for (int i = 0; i < m_names.size(); ++i)
        keys.emplace_back(collator.sortKey(m_names.at(i)), i);
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : m_names.at(a.second) < m_names.at(b.second);
    });
    QStringList sorted;
    sorted.reserve(m_names.size());
    for (const auto &k : keys)
        sorted.append(m_names.at(k.second));
    m_names = std::move(sorted);
}

// Each name once, sorted by its key, noting whether its faces come from more
// than one foundry.
void FaceCatalogue::sortQtFamilies() const
{
    m_qtFamiliesKnown = true;
    m_qtFamilies.clear();
    for (int i = 0; i < faceCount(); ++i)
        if (m_faces[std::size_t(i)].pattern)
            noteQtFamilies(i);
    std::stable_sort(m_qtFamilies.begin(), m_qtFamilies.end(),
                     [](const QtFamily &a, const QtFamily &b) { return a.key < b.key; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_qtFamilies.size(); ++i) {
        const QtFamily &q = m_qtFamilies[i];
        if (out > 0 && m_qtFamilies[out - 1].key == q.key) {
            QtFamily &first = m_qtFamilies[out - 1];
            if (QByteArrayView(first.foundry ? first.foundry : "")
                    .compare(QByteArrayView(q.foundry ? q.foundry : ""), Qt::CaseInsensitive)
                != 0)
                first.severalFoundries = true;
            continue;
        }
        m_qtFamilies[out++] = q;
    }
    m_qtFamilies.resize(out);
    m_qtFamilies.shrink_to_fit();
}

QString FaceCatalogue::qtFamilyOf(int id) const
{
    const FaceRecord &f = face(id);
    QString family = fcString(f.pattern, FC_FAMILY, 0);
    const char *foundry = fcRaw(f.pattern, FC_FOUNDRY, 0);
    if (!foundry || !*foundry)
        return family;
    // Known at the first face drawn by Qt, not at start: the list itself
    // never needs it.
    if (!m_qtFamiliesKnown)
        sortQtFamilies();
    const std::size_t key = qtFamilyKey(family);
    const auto at = std::lower_bound(m_qtFamilies.begin(), m_qtFamilies.end(), key,
                                     [](const QtFamily &q, std::size_t k) { return q.key < k; });
    if (at != m_qtFamilies.end() && at->key == key && at->severalFoundries)
        family += QStringLiteral(" [") + QString::fromUtf8(foundry) + QLatin1Char(']');
    return family;
}

QString FaceCatalogue::styleOf(int id) const
{
    return fcString(face(id).pattern, FC_STYLE, 0);
}

// "Default" is the desktop's general UI family as Qt reports it: the
// platform theme's font where there is one, else Qt's "Sans Serif", which is
// Qt's name for fontconfig's sans-serif and is resolved as that.
const QString &FaceCatalogue::defaultFamily()
{
    if (!m_defaultKnown) {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            m_defaultName = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        static const std::pair<const char *, const char *> qtGenerics[] = {
            {"Sans Serif", "sans-serif"}, {"Serif", "serif"}, {"Monospace", "monospace"}};
        for (const auto &[qt, fc] : qtGenerics)
            if (m_defaultName.compare(QLatin1String(qt), Qt::CaseInsensitive) == 0)
                m_defaultName = QLatin1String(fc);
        if (m_defaultName.isEmpty() || isDefaultName(m_defaultName))
            m_defaultName = QStringLiteral("sans-serif");
        m_defaultKnown = true;
    }
    return m_defaultName;
}

const QString &FaceCatalogue::nameFor(const QString &family)
{
    return isDefaultName(family) ? defaultFamily() : family;
}

FaceCatalogue::Family &FaceCatalogue::familyFor(const QString &name)
{
    // A name no face carries gets an empty family, resolved through
    // fontconfig's own substitution once per style, and kept.
    bool newName = false;
    return m_families[std::size_t(familyId(name, &newName))];
}

bool FaceCatalogue::fileBefore(int a, const char *file, int index) const
{
    const FaceRecord &f = m_faces[std::size_t(a)];
    const int c = std::strcmp(f.file, file);
    return c != 0 ? c < 0 : f.index < index;
}

void FaceCatalogue::sortFacesByFile()
{
    m_faceByFile.clear();
    m_faceByFile.reserve(m_faces.size());
    for (int i = 0; i < int(m_faces.size()); ++i)
        if (m_faces[std::size_t(i)].pattern)
            m_faceByFile.push_back(i);
    // Ties keep the first face, as the first to come is the one found.
    std::stable_sort(m_faceByFile.begin(), m_faceByFile.end(), [this](int a, int b) {
        return fileBefore(a, m_faces[std::size_t(b)].file, m_faces[std::size_t(b)].index);
    });
}

std::vector<int>::iterator FaceCatalogue::fileSlot(const char *file, int index)
{
    return std::lower_bound(m_faceByFile.begin(), m_faceByFile.end(), 0,
                            [&](int a, int) { return fileBefore(a, file, index); });
}

int FaceCatalogue::faceOf(FcPattern *m)
{
    const char *file = m ? fcRaw(m, FC_FILE, 0) : nullptr;
    if (!file)
        return -1;
    if (m_faceByFile.empty())
        sortFacesByFile();
    const int index = fcInt(m, FC_INDEX, 0);
    const auto at = fileSlot(file, index);
    if (at == m_faceByFile.end())
        return -1;
    const FaceRecord &f = m_faces[std::size_t(*at)];
    return std::strcmp(f.file, file) == 0 && f.index == index ? *at : -1;
}

namespace {

// fontconfig's match of a name in a style among a family's faces (its one
// face, or a set of them; all installed faces when neither), with its rules
// for drawing the result. It reads only the config and the faces, so any
// thread may run it.
FcPattern *matchAmong(FcConfig *config, const QByteArray &utf8, bool bold, bool italic, FcPattern *single,
                      FcFontSet *set)
{
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern *m = single ? FcFontRenderPrepare(config, p, single)
        : set             ? FcFontSetMatch(config, &set, 1, p, &result)
                          : FcFontMatch(config, p, &result);
    FcPatternDestroy(p);
    return m;
}

} // namespace

// -1 when the match is none of the faces: fontconfig's font-side rules
// (<match target="font">) may rewrite a match's file or index, and a match
// may come without a file. Such a match resolves to no face.
int FaceCatalogue::faceAmong(FcPattern *m, const std::vector<int> &faces, const std::vector<FaceRecord> &all)
{
    const char *file = m ? fcRaw(m, FC_FILE, 0) : nullptr;
    const int index = m ? fcInt(m, FC_INDEX, 0) : 0;
    int found = -1;
    for (int fi : faces)
        if (file && std::strcmp(all[std::size_t(fi)].file, file) == 0 && all[std::size_t(fi)].index == index)
            found = fi;
    return found;
}

FcFontSet *FaceCatalogue::setOf(Family &fam)
{
    if (!fam.set) {
        fam.set = FcFontSetCreate();
        for (int fi : fam.faces) {
            FcPatternReference(m_faces[std::size_t(fi)].pattern);
            FcFontSetAdd(fam.set, m_faces[std::size_t(fi)].pattern);
        }
    }
    return fam.set;
}

FaceCatalogue::Resolution FaceCatalogue::synthesised(int face, bool bold, bool italic) const
{
    Resolution r;
    r.face = face;
    if (face >= 0) {
        // As fontconfig's stock rules synthesise: bold for a face no heavier
        // than medium, oblique for an upright face.
        const FaceRecord &f = m_faces[std::size_t(face)];
        r.bold = bold && f.weight <= FC_WEIGHT_MEDIUM;
        r.italic = italic && f.slant == FC_SLANT_ROMAN;
    }
    return r;
}

FaceCatalogue::Resolution FaceCatalogue::match(Family &fam, const QString &name, bool bold, bool italic,
                                               Rendering *rendering)
{
    int face = -1;
    if (fam.faces.size() == 1 && !rendering) {
        // fontconfig's match over a single face is that face.
        face = fam.faces.front();
    } else if (m_config) {
        ++m_matches;
        // The match over one face is that face; only fontconfig's rules for
        // drawing it are left to run.
        FcPattern *single = fam.faces.size() == 1 ? m_faces[std::size_t(fam.faces.front())].pattern : nullptr;
        FcFontSet *set = fam.faces.size() > 1 ? setOf(fam) : nullptr;
        FcPattern *m = matchAmong(m_config, name.toUtf8(), bold, italic, single, set);
        face = single ? fam.faces.front() : set ? faceAmong(m, fam.faces, m_faces) : faceOf(m);
        if (rendering && m)
            *rendering = renderingOf(m);
        if (m)
            FcPatternDestroy(m);
    }
    return synthesised(face, bold, italic);
}

FaceCatalogue::Resolution FaceCatalogue::resolve(const QString &family, bool bold, bool italic)
{
    const QString &name = nameFor(family);
    Family &fam = familyFor(name);
    const int slot = slotOf(bold, italic);
    if (!(fam.resolved & (1 << slot)))
        takeInLookups();
    if (!(fam.resolved & (1 << slot))) {
        fam.res[std::size_t(slot)] = match(fam, name, bold, italic, nullptr);
        fam.resolved |= std::uint8_t(1 << slot);
    }
    return fam.res[std::size_t(slot)];
}

// Asked for only when a face is drawn: a full match, since fontconfig's
// rules for hinting and antialiasing run only in one.
const FaceCatalogue::Rendering &FaceCatalogue::rendering(const QString &family, bool bold, bool italic)
{
    const QString &name = nameFor(family);
    Family &fam = familyFor(name);
    const int slot = slotOf(bold, italic);
    if (!(fam.rendered & (1 << slot)))
        takeInLookups();
    if (!(fam.rendered & (1 << slot))) {
        Rendering r;
        const Resolution res = match(fam, name, bold, italic, &r);
        note(fam, slot, res, r);
    }
    return m_renderings[fam.rend[std::size_t(slot)]];
}

void FaceCatalogue::note(Family &fam, int slot, const Resolution &res, const Rendering &rendering)
{
    const auto bit = std::uint8_t(1 << slot);
    if (!(fam.resolved & bit)) {
        fam.res[std::size_t(slot)] = res;
        fam.resolved |= bit;
    }
    if (!(fam.rendered & bit)) {
        fam.rend[std::size_t(slot)] = renderingId(rendering);
        fam.rendered |= bit;
    }
}

std::uint32_t FaceCatalogue::renderingId(const Rendering &r)
{
    std::size_t h = std::size_t(r.antialias) | std::size_t(r.hinting) << 1 | std::size_t(r.autohint) << 2
                  | std::size_t(r.embolden) << 3 | std::size_t(r.hasMatrix) << 4 | std::size_t(r.hintStyle) << 5;
    for (const double v : {r.xx, r.xy, r.yx, r.yy})
        h = h * 1000003u ^ std::hash<double>{}(v);
    const auto [first, last] = m_renderingByHash.equal_range(h);
    for (auto it = first; it != last; ++it)
        if (m_renderings[it->second] == r)
            return it->second;
    const auto id = std::uint32_t(m_renderings.size());
    m_renderings.push_back(r);
    m_renderingByHash.emplace(h, id);
    return id;
}

// What a lookup ahead hands over: the family's faces and its config, each
// face's match and rendering back.
struct FaceCatalogue::Lookup::Item {
    int family = -1;
    bool bold = false, italic = false;
    QByteArray name;
    FcPattern *single = nullptr;
    FcFontSet *set = nullptr;
    std::vector<int> faces;
    int face = -1;
    Rendering rendering;
    bool matched = false;
};

FaceCatalogue::Lookup::Lookup() = default;
FaceCatalogue::Lookup::~Lookup() = default;

std::shared_ptr<FaceCatalogue::Lookup> FaceCatalogue::lookAhead(const QStringList &families, bool bold,
                                                                bool italic)
{
    if (!m_config)
        return {};
    takeInLookups();
    const auto bit = std::uint8_t(1 << slotOf(bold, italic));
    auto lookup = std::make_shared<Lookup>();
    for (const QString &family : families) {
        // "Default" and names no face carries are matched against every
        // installed face, which this thread keeps to itself.
        if (isDefaultName(family))
            continue;
        bool newName = false;
        const int id = familyId(family, &newName);
        Family &fam = m_families[std::size_t(id)];
        if (fam.faces.empty() || (fam.rendered & bit) || (fam.looking & bit))
            continue;
        fam.looking |= bit;
        Lookup::Item &item = lookup->m_items.emplace_back();
        item.family = id;
        item.bold = bold;
        item.italic = italic;
        item.name = family.toUtf8();
        if (fam.faces.size() == 1)
            item.single = m_faces[std::size_t(fam.faces.front())].pattern;
        else
            item.set = setOf(fam);
        item.faces = fam.faces;
    }
    if (lookup->m_items.empty())
        return {};
    lookup->m_config = m_config;
    lookup->m_faces = &m_faces;
    m_lookups.push_back(lookup);
    return lookup;
}

void FaceCatalogue::Lookup::run()
{
    for (Item &item : m_items) {
        FcPattern *m = matchAmong(m_config, item.name, item.bold, item.italic, item.single, item.set);
        if (!m)
            continue;
        item.face = item.single ? item.faces.front() : faceAmong(m, item.faces, *m_faces);
        item.rendering = renderingOf(m);
        item.matched = true;
        FcPatternDestroy(m);
    }
    m_done.store(true, std::memory_order_release);
}

std::vector<const char *> FaceCatalogue::Lookup::files() const
{
    std::vector<const char *> files;
    for (const Item &item : m_items)
        if (item.matched && item.face >= 0) {
            const char *file = (*m_faces)[std::size_t(item.face)].file;
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
        }
    return files;
}

void FaceCatalogue::takeInLookups()
{
    std::erase_if(m_lookups, [this](const std::shared_ptr<Lookup> &lookup) {
        if (!lookup->m_done.load(std::memory_order_acquire))
            return false;
        for (const Lookup::Item &item : lookup->m_items) {
            Family &fam = m_families[std::size_t(item.family)];
            const int slot = slotOf(item.bold, item.italic);
            fam.looking &= std::uint8_t(~(1 << slot));
            // A match that gave nothing is left to this thread, as before.
            if (item.matched)
                note(fam, slot, synthesised(item.face, item.bold, item.italic), item.rendering);
        }
        return true;
    });
}

QStringList FaceCatalogue::addFile(const QByteArray &file)
{
    if (!m_config)
        return {};
    if (!m_appFiles.contains(file)) {
        if (!FcConfigAppFontAddFile(m_config, reinterpret_cast<const FcChar8 *>(file.constData())))
            return {};
        m_appFiles.append(file);
    }
    FcFontSet *application = FcConfigGetFonts(m_config, FcSetApplication);
    for (int i = m_appSeen; application && i < application->nfont; ++i)
        addNew(application->fonts[i], true);
    m_appSeen = application ? application->nfont : 0;
    sortNames();
    ++m_generation;

    // The names the file's faces are listed under, installed or opened.
    QStringList families;
    for (int id = 0; id < faceCount(); ++id) {
        const FaceRecord &f = m_faces[std::size_t(id)];
        if (!f.pattern || file != f.file)
            continue;
        for (auto it = m_familyByName.constBegin(); it != m_familyByName.constEnd(); ++it) {
            const std::vector<int> &faces = m_families[std::size_t(*it)].faces;
            if (std::find(faces.begin(), faces.end(), id) != faces.end() && !families.contains(it.key())
                && m_names.contains(it.key()))
                families.append(it.key());
        }
    }
    return families;
}

QStringList FaceCatalogue::installedFiles(const QString &family) const
{
    const int fam = m_familyByName.value(family, m_familyByKey.value(ComparedName{family}, -1));
    if (fam < 0)
        return {};
    QStringList files;
    for (int id : m_families[std::size_t(fam)].faces) {
        const FaceRecord &f = m_faces[std::size_t(id)];
        const QString file = QString::fromUtf8(f.file);
        if (!f.application && !files.contains(file))
            files.append(file);
    }
    return files;
}

QStringList FaceCatalogue::fontDirs() const
{
    QStringList dirs;
    if (FcStrList *list = m_config ? FcConfigGetFontDirs(m_config) : nullptr) {
        while (FcChar8 *dir = FcStrListNext(list))
            dirs.append(QString::fromUtf8(reinterpret_cast<const char *>(dir)));
        FcStrListDone(list);
    }
    return dirs;
}

std::shared_ptr<const FaceCatalogue::Places> FaceCatalogue::places() const
{
    auto places = std::make_shared<Places>();
    places->byFile.reserve(faceCount());
    for (int i = 0; i < faceCount(); ++i)
        places->byFile.insert(fileKey(m_faces[std::size_t(i)].file, m_faces[std::size_t(i)].index), i);
    places->faces = faceCount();
    places->generation = m_generation;
    return places;
}

FaceCatalogue::Fresh::Fresh(const QByteArrayList &appFiles, std::shared_ptr<const Places> places)
    : m_appFiles(appFiles), m_places(std::move(places))
{
    // A new config reads the configuration files and the font folders
    // again, each folder's cache where it is still current; as the first
    // read, past the FIFOs of the font folders and within a bound, after
    // which nothing is read again.
    std::shared_ptr<Reading> reading = Reading::start(&FcInitLoadConfigAndFonts);
    if (!reading->wait(ReadBoundMs)) {
        Reading::keepLettingPast(reading);
        return;
    }
    FcConfig *config = std::exchange(reading->config, nullptr);
    if (!config)
        return;
    QByteArrayList kept;
    for (const QByteArray &file : std::as_const(m_appFiles))
        if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8 *>(file.constData())))
            kept.append(file);
    m_appFiles = kept;
    m_built.reset(new FaceCatalogue(config));
    if (!m_places)
        return;
    // Each face at the number of the face of the same file and index, the
    // first to come taking it; the others after the known ones.
    std::vector<bool> taken(std::size_t(m_places->faces));
    m_oldNumber.resize(m_built->m_faces.size(), -1);
    for (std::size_t i = 0; i < m_built->m_faces.size(); ++i) {
        const FaceRecord &f = m_built->m_faces[i];
        const auto it = m_places->byFile.constFind(fileKey(f.file, f.index));
        if (it != m_places->byFile.constEnd() && !taken[std::size_t(*it)]) {
            taken[std::size_t(*it)] = true;
            m_oldNumber[i] = *it;
        }
    }
}

FaceCatalogue::Fresh::~Fresh() = default;

std::vector<int> FaceCatalogue::reload(std::unique_ptr<Fresh> fresh)
{
    if (!fresh || !fresh->m_built || !fresh->m_built->m_config)
        return {};
    takeInLookups();
    m_lookups.clear();

    // Faces keep their numbers by file and index: the caches keyed on them
    // stay right, and a face whose file went is in no family.
    // Numbered on the reading thread when nothing changed since its start.
    const bool numbered = fresh->m_places && fresh->m_places->generation == m_generation
        && fresh->m_places->faces == faceCount() && fresh->m_oldNumber.size() == fresh->m_built->m_faces.size();
    ++m_generation;
    QHash<QByteArray, int> old;
    std::vector<bool> live(m_faces.size());
    for (int i = 0; i < faceCount(); ++i) {
        FaceRecord &f = m_faces[std::size_t(i)];
        if (!numbered)
            old.insert(fileKey(f.file, f.index), i);
        live[std::size_t(i)] = f.pattern != nullptr;
    }
    std::vector<FaceRecord> previousFaces = std::move(m_faces);
    m_faces.clear();

    clearFamilies();

    FcConfig *previous = m_config;
    m_appFiles = fresh->m_appFiles;
    FaceCatalogue &built = *fresh->m_built;
    m_config = std::exchange(built.m_config, nullptr);
    m_faces = std::move(built.m_faces);
    m_families = std::move(built.m_families);
    built.m_families.clear();   // their sets are ours now
    m_familyByName = std::move(built.m_familyByName);
    m_familyByKey = std::move(built.m_familyByKey);
    m_names = std::move(built.m_names);
    m_qtFamilies = std::move(built.m_qtFamilies);
    m_qtFamiliesKnown = built.m_qtFamiliesKnown;
    // The families' styles name settings by their place in the built table.
    m_renderings = std::move(built.m_renderings);
    m_renderingByHash = std::move(built.m_renderingByHash);
    m_appSeen = built.m_appSeen;

    // The new faces in their old places; those that are new after them.
    std::vector<FaceRecord> loaded = std::move(m_faces);
    m_faces = std::move(previousFaces);
    for (FaceRecord &f : m_faces)
        f.pattern = nullptr;
    std::vector<int> place(loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        int at = -1;
        if (numbered) {
            at = fresh->m_oldNumber[i];
        } else if (const auto it = old.constFind(fileKey(loaded[i].file, loaded[i].index));
                   it != old.constEnd() && !m_faces[std::size_t(*it)].pattern) {
            at = *it;
        }
        if (at >= 0) {
            place[i] = at;
            m_faces[std::size_t(at)] = loaded[i];
        } else {
            place[i] = int(m_faces.size());
            m_faces.push_back(loaded[i]);
        }
    }
    for (Family &fam : m_families)
        for (int &fi : fam.faces)
            fi = place[std::size_t(fi)];
    m_faceByFile.clear();
    for (std::size_t i = 0; i < live.size(); ++i) {
        FaceRecord &f = m_faces[i];
        if (!f.pattern && live[i]) {
            m_goneFiles.emplace_back(f.file);
            f.file = m_goneFiles.back().constData();
        }
    }
    // What fontconfig's own callers (Qt among them) see from now on.
    FcConfigSetCurrent(m_config);
    if (previous)
        FcConfigDestroy(previous);
    return place;
}
