#include "FontSystem.h"
#include "FontSystemTesting.h"

#include "CoverageIndex.h"
#include "FaceCatalogue.h"
#include "FileWindow.h"
#include "MetricsCache.h"
#include "QtFontConfig.h"
#include "SfntMetrics.h"
#include "TextEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>
#include <QSet>
#include <QThreadPool>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <utility>
#include <unordered_map>
#include <vector>

namespace {

// Qt fonts (the interface font, and fonts tests compare with) keep their
// engines while they stay in here; Qt frees the engines of fonts nobody holds.
constexpr int KeptQtFonts = 64;

// Qt's line-height arithmetic on a design-unit value: x * P / unitsPerEm in
// 26.6 fixed point, truncated to int first, then divided with rounding.
int qtScaled(int x, int px, int upem, bool negate)
{
    const double d = double(x) * px * 64;
    int v = (d >= 2147483648.0 || d < -2147483648.0) ? INT_MIN : int(d);
    if (negate)
        v = int(0u - unsigned(v));
    qint64 a = v;
    const qint64 b = qint64(upem) * 64;
    bool neg = false;
    if (a < 0) {
        a = -a;
        neg = true;
    }
    const int res = int(((a << 6) + (b >> 1)) / b);
    return neg ? -res : res;
}

int roundedPixels(qint64 fixed26_6)
{
    return int((fixed26_6 + 32) >> 6);
}

// A font file's tables read through a window of it, so that tables lying
// close together (head and hhea, OS/2 and cmap often do) cost one system call.
class FileSource : public SfntSource {
public:
    explicit FileSource(const char *file) { m_file.open(file); }
    bool ok() const { return m_file.isOpen(); }
    bool read(std::uint32_t offset, void *buf, std::size_t len) override
    {
        return m_file.readAll(offset, static_cast<unsigned char *>(buf), len);
    }

private:
    FileWindow m_file;
};

// Where a face's line metrics come from, read at first need.
struct FaceMetrics {
    enum class Source : quint8 { Unread, Tables, FreeType };
    Source source = Source::Unread;
    bool symbol = false;
    SfntMetrics tables;
    // By pixel size, for the faces whose metrics are not a formula of the
    // tables.
    std::unique_ptr<std::unordered_map<int, FontSystem::LineMetrics>> sized;
};

// A face's file read on a lookup thread while this one measures the rows: an
// sfnt font's tables, read from the file alone, say the same on any thread.
// Whichever thread claims a face first reads it.
struct AheadRead {
    enum : int { Free, Claimed, Done };
    std::atomic<int> state{Free};
    std::optional<MetricsCache::Stamp> stamp;
    bool tried = false;    // missing from the cache, so the file was read
    bool tables = false;   // and its tables held what is needed
    SfntMetrics metrics;
};

// Qt's font cache goes with the application object; fonts held past it
// would free their engines into nothing.
std::function<void()> dropKeptFonts;

void dropQtFontsAtExit()
{
    if (dropKeptFonts)
        dropKeptFonts();
}

} // namespace

struct FontSystem::Impl {
    // First: it reads fontconfig's configuration files for Qt while the
    // catalogue reads them and the fonts.
    QtFontConfig qtConfig;
    FaceCatalogue catalogue;
    // Made anew whenever the faces change (a file opened, fonts read again).
    std::unique_ptr<CoverageIndex> coverage = std::make_unique<CoverageIndex>(catalogue.config());
    int coverageGeneration = 0;
    // The index being built on a helper thread (buildCoverageAhead). Declared
    // after it, so that it is waited for before the index goes.
    std::future<void> coverageAhead;
    void facesChanged()
    {
        if (coverageAhead.valid())
            coverageAhead.wait();
        coverage = std::make_unique<CoverageIndex>(catalogue.config());
        ++coverageGeneration;
    }
    TextEngine engine;
    std::vector<FaceMetrics> metrics;
    // The faces' metrics as the last run found them.
    MetricsCache diskMetrics;
    int readFromFiles = 0;
    std::unique_ptr<AheadRead[]> ahead;
    int aheadCount = 0;   // faces `ahead` has room for: those of the first read
    std::mutex writing;
    std::uint64_t writesMade = 0, writesDone = 0;

    struct KeptFont {
        quint64 key;
        QFont font;
    };
    std::list<KeptFont> kept;   // most recent first
    QHash<quint64, std::list<KeptFont>::iterator> keptByKey;
    bool postRoutineAdded = false;
    // Qt's own font database holds only what the interface needs: the
    // files in it, and those given to it since as a font asked for them.
    bool qtKeptToInterface = false;
    QSet<QByteArray> qtFiles;
    QSet<QByteArray> qtAddedFiles;
    void giveQtInterfaceFonts();
    void giveQtFileOf(int face);
    // Lookups ahead, behind everything else. Declared after the catalogue,
    // so it is gone (and done) before the catalogue.
    QThreadPool lookups;

    // Run once the fonts still being read at the start are taken in.
    std::vector<std::function<void()>> whenRead;
    void takeInFonts();

    Impl() : metrics(std::size_t(catalogue.faceCount()))
    {
        diskMetrics.load();
        // The read ends on a thread of its own; it is taken in on this one.
        catalogue.whenRead([] {
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] { FontSystem::instance().d->takeInFonts(); },
                                          Qt::QueuedConnection);
        });
        lookups.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
        lookups.setThreadPriority(QThread::LowPriority);
        startReadingAhead();
    }
    ~Impl()
    {
        dropKeptFonts = nullptr;
        dropQtFonts();
    }

    FaceCatalogue::Resolution resolve(const FontSpec &s)
    {
        return catalogue.resolve(s.family, s.style.bold, s.style.italic);
    }
    SampleFace textFace(const FontSpec &s, int dpi, const FaceCatalogue::Resolution &r, RenderTarget target);
    // The face of a sample font, or nothing when no face is installed. The
    // last one is kept: a map paint asks for one face 224 times.
    std::optional<SampleFace> sampleFace(const FontSpec &s, int dpi, RenderTarget target);
    struct LastFace {
        QString family;
        bool bold = false, italic = false;
        int px = 0;
        std::optional<SampleFace> face;
    };
    std::optional<LastFace> lastFace;
    void startReadingAhead();
    AheadRead *takeAhead(int face);
    FaceMetrics &read(int face);
    std::optional<LineMetrics> sizedMetrics(int face, int px);
    std::optional<LineMetrics> faceMetrics(int face, int px);
    LineMetrics interfaceMetrics(int px);

    QFont qtFont(const FaceCatalogue::Resolution &r, int px, bool underline, bool strikeOut, bool merging);
    void dropQtFonts();
};

// Every row is measured at start, in the face of its family in the list's
// style: the faces a regular style resolves to are read ahead, where the
// cache does not have them, by the lookup threads while this one measures.
void FontSystem::Impl::startReadingAhead()
{
    const int count = catalogue.faceCount();
    ahead = std::make_unique<AheadRead[]>(std::size_t(count));
    aheadCount = count;
    constexpr int Part = 64;
    for (int first = 0; first < count; first += Part)
        lookups.start([this, first, last = std::min(count, first + Part)] {
            for (int i = first; i < last; ++i) {
                const auto &f = catalogue.face(i);
                if (f.slant != FC_SLANT_ROMAN || f.weight < FC_WEIGHT_LIGHT || f.weight > FC_WEIGHT_MEDIUM)
                    continue;
                AheadRead &a = ahead[std::size_t(i)];
                int expected = AheadRead::Free;
                if (!a.state.compare_exchange_strong(expected, AheadRead::Claimed, std::memory_order_acq_rel))
                    continue;
                a.stamp = MetricsCache::stampOf(f.file);
                if (!a.stamp || !diskMetrics.find(f.file, f.index, *a.stamp)) {
                    a.tried = true;
                    FileSource source(f.file);
                    a.tables = source.ok() && readSfntMetrics(source, f.index, a.metrics);
                }
                a.state.store(AheadRead::Done, std::memory_order_release);
            }
        });
}

// What a lookup thread found of the face; nothing when this thread is to
// read the face itself. One the thread is reading is read here too: the
// reads meet in the kernel's page cache, and nothing waits on the thread.
AheadRead *FontSystem::Impl::takeAhead(int face)
{
    // A face added since (an opened file), or any after the fonts were read
    // again, is read here.
    if (face < 0 || face >= aheadCount)
        return nullptr;
    AheadRead &a = ahead[std::size_t(face)];
    int expected = AheadRead::Free;
    if (a.state.compare_exchange_strong(expected, AheadRead::Claimed, std::memory_order_acq_rel))
        return nullptr;
    return a.state.load(std::memory_order_acquire) == AheadRead::Done ? &a : nullptr;
}

void FontSystem::Impl::takeInFonts()
{
    if (!catalogue.takeInRead())
        return;
    // Nothing resolved to a face meanwhile: no face id went out.
    metrics = std::vector<FaceMetrics>(std::size_t(catalogue.faceCount()));
    lastFace.reset();
    facesChanged();
    dropQtFonts();
    for (const std::function<void()> &read : std::exchange(whenRead, {}))
        read();
}

FaceMetrics &FontSystem::Impl::read(int face)
{
    FaceMetrics &m = metrics[std::size_t(face)];
    if (m.source != FaceMetrics::Source::Unread)
        return m;
    const FaceCatalogue::FaceRecord &f = catalogue.face(face);
    const AheadRead *a = takeAhead(face);
    // Taken before the file is read: a file changing meanwhile is read again
    // next time.
    const std::optional<MetricsCache::Stamp> stamp = a ? a->stamp : MetricsCache::stampOf(f.file);
    if (const MetricsCache::Metrics *kept = stamp ? diskMetrics.find(f.file, f.index, *stamp) : nullptr) {
        m.symbol = kept->symbol;
        if (kept->kind == MetricsCache::Metrics::Kind::Tables) {
            m.source = FaceMetrics::Source::Tables;
            m.tables = kept->tables;
        } else {
            m.source = FaceMetrics::Source::FreeType;
            m.sized = std::make_unique<std::unordered_map<int, LineMetrics>>();
            for (const MetricsCache::SizedMetrics &s : kept->sizes)
                m.sized->emplace(s.px, LineMetrics{s.ascent, s.descent});
        }
        return m;
    }
    ++readFromFiles;
    bool tables = false;
    if (a && a->tried) {
        tables = a->tables;
        m.tables = a->metrics;
    } else {
        FileSource source(f.file);
        tables = source.ok() && readSfntMetrics(source, f.index, m.tables);
    }
    if (tables) {
        m.source = FaceMetrics::Source::Tables;
        m.symbol = m.tables.symbol;
    } else {
        m.source = FaceMetrics::Source::FreeType;
        SampleFace probe;
        probe.id = face;
        probe.file = f.file;
        probe.index = f.index;
        probe.px = 16;
        m.symbol = engine.isSymbolFace(probe);
    }
    if (stamp)
        diskMetrics.put(f.file, f.index, *stamp,
                        {m.source == FaceMetrics::Source::Tables ? MetricsCache::Metrics::Kind::Tables
                                                                 : MetricsCache::Metrics::Kind::FreeType,
                         m.symbol, m.tables, {}});
    return m;
}

// FreeType's own size metrics, as Qt's FreeType engine takes them: the
// scaled metrics, or a bitmap strike's where one has exactly this size. A
// face with strikes only scales the nearest strike's.
std::optional<FontSystem::LineMetrics> FontSystem::Impl::sizedMetrics(int faceId, int px)
{
    const FaceCatalogue::FaceRecord &rec = catalogue.face(faceId);
    const FaceCache::OpenFace f = engine.faces().acquire(faceId, rec.file, rec.index, px);
    if (!f)
        return std::nullopt;
    FT_Face face = f.ft;
    FT_Pos ascender = face->size->metrics.ascender;
    FT_Pos descender = face->size->metrics.descender;
    if (f.bitmapOnly) {
        ascender = FT_Pos(std::lround(double(ascender) * f.scale));
        descender = FT_Pos(std::lround(double(descender) * f.scale));
    } else {
        const FT_F26Dot6 size = FT_F26Dot6(px) * 64;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            if (face->available_sizes[i].x_ppem == size && face->available_sizes[i].y_ppem == size) {
                face->face_flags &= ~FT_FACE_FLAG_SCALABLE;
                if (FT_Select_Size(face, i) == 0
                    && face->size->metrics.ascender + face->size->metrics.descender > 0) {
                    ascender = face->size->metrics.ascender;
                    descender = face->size->metrics.descender;
                }
                face->face_flags |= FT_FACE_FLAG_SCALABLE;
                FT_Set_Char_Size(face, 0, size, 0, 0);
                break;
            }
        }
    }
    return LineMetrics{roundedPixels(ascender), roundedPixels(-descender)};
}

std::optional<FontSystem::LineMetrics> FontSystem::Impl::faceMetrics(int face, int px)
{
    FaceMetrics &m = read(face);
    if (m.source == FaceMetrics::Source::Tables) {
        const SfntMetrics &t = m.tables;
        return LineMetrics{roundedPixels(qtScaled(t.ascent, px, t.upem, false)),
                           roundedPixels(qtScaled(t.descent, px, t.upem, t.negateDescent))};
    }
    if (!m.sized)
        m.sized = std::make_unique<std::unordered_map<int, LineMetrics>>();
    if (auto it = m.sized->find(px); it != m.sized->end())
        return it->second;
    const std::optional<LineMetrics> lm = sizedMetrics(face, px);
    // A face FreeType cannot open draws its name in the interface font.
    if (!lm)
        return std::nullopt;
    m.sized->emplace(px, *lm);
    const FaceCatalogue::FaceRecord &f = catalogue.face(face);
    diskMetrics.addSize(f.file, f.index, {px, lm->ascent, lm->descent});
    return lm;
}

FontSystem::LineMetrics FontSystem::Impl::interfaceMetrics(int px)
{
    const FaceCatalogue::Resolution r = catalogue.resolve(FontSpec::interfaceFont().family, false, false);
    const QFontMetrics fm(qtFont(r, px, false, false, true));
    return {fm.ascent(), fm.descent()};
}

SampleFace FontSystem::Impl::textFace(const FontSpec &s, int dpi, const FaceCatalogue::Resolution &r,
                                     RenderTarget target)
{
    SampleFace t;
    const FaceCatalogue::FaceRecord &f = catalogue.face(r.face);
    t.id = r.face;
    t.file = f.file;
    t.index = f.index;
    t.px = pixelSize(s, dpi, target);
    const FaceCatalogue::Rendering &rendering = catalogue.rendering(s.family, s.style.bold, s.style.italic);
    t.rendering = rendering;
    t.bold = r.bold || (s.style.bold && rendering.embolden);
    t.oblique = r.italic;
    const LineMetrics lm = faceMetrics(r.face, t.px).value_or(LineMetrics{t.px * 4 / 5, t.px - t.px * 4 / 5});
    t.ascent = lm.ascent;
    t.descent = lm.descent;
    return t;
}

std::optional<SampleFace> FontSystem::Impl::sampleFace(const FontSpec &s, int dpi, RenderTarget target)
{
    const int px = pixelSize(s, dpi, target);
    if (lastFace && lastFace->px == px && lastFace->bold == s.style.bold && lastFace->italic == s.style.italic
        && lastFace->family == s.family)
        return lastFace->face;
    const FaceCatalogue::Resolution r = resolve(s);
    std::optional<SampleFace> face;
    if (r.face >= 0)
        face = textFace(s, dpi, r, target);
    lastFace = LastFace{s.family, s.style.bold, s.style.italic, px, face};
    return face;
}

QFont FontSystem::Impl::qtFont(const FaceCatalogue::Resolution &r, int px, bool underline, bool strikeOut,
                               bool merging)
{
    const quint64 key = (quint64(quint32(r.face)) << 32) | (quint64(px) << 5) | (merging ? 16 : 0)
                      | (r.bold ? 8 : 0) | (r.italic ? 4 : 0) | (underline ? 2 : 0) | (strikeOut ? 1 : 0);
    auto found = keptByKey.constFind(key);
    if (found != keptByKey.constEnd()) {
        kept.splice(kept.begin(), kept, *found);
        return kept.front().font;
    }
    QFont font;
    if (r.face >= 0) {
        giveQtFileOf(r.face);
        font.setFamily(catalogue.qtFamilyOf(r.face));
        font.setStyleName(catalogue.styleOf(r.face));
    }
    font.setPixelSize(px);
    // Asked for only where the face lacks them, so that Qt synthesises. A
    // merging font reports the weight and slant asked for rather than its
    // face's, so it asks for a bold or slanted face's own as well.
    bool bold = r.bold, italic = r.italic;
    if (merging && r.face >= 0) {
        const FaceCatalogue::FaceRecord &f = catalogue.face(r.face);
        bold = bold || f.weight >= FC_WEIGHT_BOLD;
        italic = italic || f.slant != FC_SLANT_ROMAN;
    }
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    // Interface text takes what its face lacks from the fonts fontconfig
    // lists for it, as the desktop's own widgets do: a typed sample text in
    // any script stays readable in its box. Qt asks fontconfig for that list
    // only when a character is missing, so start-up does not pay for it. A
    // sample shows its own face's glyphs or none.
    if (!merging)
        font.setStyleStrategy(QFont::NoFontMerging);

    if (!postRoutineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(dropQtFontsAtExit);
        postRoutineAdded = true;
    }
    kept.push_front({key, font});
    keptByKey.insert(key, kept.begin());
    if (int(kept.size()) > KeptQtFonts) {
        keptByKey.remove(kept.back().key);
        kept.pop_back();
    }
    return font;
}

void FontSystem::Impl::giveQtInterfaceFonts()
{
    const QByteArrayList files = QtFontConfig::interfaceFiles(catalogue);
    FcConfig *config = qtConfig.make(files);
    // Without one Qt goes on with every installed face, as it would anyway.
    if (!config)
        return;
    FcConfigSetCurrent(config);
    FcConfigDestroy(config);
    qtKeptToInterface = true;
    qtFiles = QSet<QByteArray>(files.begin(), files.end());
    // Qt gives its application fonts to every configuration it fills from.
    qtFiles.unite(qtAddedFiles);
}

// A face no interface family has (a dialog's own family, a test's sample
// QFont) joins Qt's database when a QFont first names it.
void FontSystem::Impl::giveQtFileOf(int face)
{
    if (!qtKeptToInterface || !qGuiApp)
        return;
    const QByteArray file(catalogue.face(face).file);
    if (qtFiles.contains(file))
        return;
    qtFiles.insert(file);
    qtAddedFiles.insert(file);
    QFontDatabase::addApplicationFont(QFile::decodeName(file));
}

void FontSystem::keepQtToInterfaceFonts()
{
    d->giveQtInterfaceFonts();
}

void FontSystem::Impl::dropQtFonts()
{
    keptByKey.clear();
    kept.clear();
    postRoutineAdded = false;
}

FontSystem &FontSystem::instance()
{
    static FontSystem fs;
    return fs;
}

FontSystem::FontSystem() : d(new Impl)
{
    Impl *impl = d.get();
    dropKeptFonts = [impl] { impl->dropQtFonts(); };
}

FontSystem::~FontSystem() = default;

const QStringList &FontSystem::installedFamilies() const { return d->catalogue.names(); }

bool FontSystem::fontsRead() const { return d->catalogue.isRead(); }

void FontSystem::whenFontsRead(std::function<void()> read)
{
    if (!d->catalogue.isRead() && read)
        d->whenRead.push_back(std::move(read));
}

QString FontSystem::defaultFamily() const { return d->catalogue.defaultFamily(); }

CoverageIndex &FontSystem::coverage() { return *d->coverage; }

void FontSystem::buildCoverageAhead()
{
    if (d->coverageAhead.valid())
        return;
    CoverageIndex *index = d->coverage.get();
    d->coverageAhead = std::async(std::launch::async, [index] { index->build(); });
}
int FontSystem::coverageGeneration() const { return d->coverageGeneration; }

struct FontSystem::FreshFonts {
    std::unique_ptr<FaceCatalogue::Fresh> fresh;
    // Each fresh face's file stamp, taken where the fonts were read: the
    // rows measured again at 10,000 families would otherwise stat every
    // file on the main thread.
    std::vector<std::optional<MetricsCache::Stamp>> stamps;
};

QStringList FontSystem::openFontFile(const QString &file)
{
    // The lookups ahead read the faces and the config being changed.
    d->lookups.waitForDone();
    const QStringList families = d->catalogue.addFile(QFile::encodeName(file));
    if (!families.isEmpty())
        d->facesChanged();
    d->metrics.resize(std::size_t(d->catalogue.faceCount()));
    d->lastFace.reset();
    return families;
}

QStringList FontSystem::openedFiles() const
{
    QStringList files;
    for (const QByteArray &file : d->catalogue.applicationFiles())
        files.append(QFile::decodeName(file));
    return files;
}

QStringList FontSystem::fontFolders() const
{
    return d->catalogue.fontDirs();
}

QStringList FontSystem::installedFiles(const QString &family) const
{
    return d->catalogue.installedFiles(family);
}

namespace {

std::shared_ptr<FontSystem::FreshFonts> readFontsNumbered(const QStringList &openedFiles,
                                                          std::shared_ptr<const FaceCatalogue::Places> places);

} // namespace

std::shared_ptr<FontSystem::FreshFonts> FontSystem::readFonts(const QStringList &openedFiles)
{
    return readFontsNumbered(openedFiles, nullptr);
}

std::function<std::shared_ptr<FontSystem::FreshFonts>()> FontSystem::fontReader(const QStringList &openedFiles) const
{
    return [openedFiles, places = d->catalogue.places()] { return readFontsNumbered(openedFiles, places); };
}

namespace {

std::shared_ptr<FontSystem::FreshFonts> readFontsNumbered(const QStringList &openedFiles,
                                                          std::shared_ptr<const FaceCatalogue::Places> places)
{
    QByteArrayList files;
    for (const QString &file : openedFiles)
        files.append(QFile::encodeName(file));
    auto fresh = std::make_shared<FontSystem::FreshFonts>();
    fresh->fresh = std::make_unique<FaceCatalogue::Fresh>(files, std::move(places));
    if (const FaceCatalogue *read = fresh->fresh->catalogue()) {
        fresh->stamps.reserve(std::size_t(read->faceCount()));
        for (int i = 0; i < read->faceCount(); ++i)
            fresh->stamps.push_back(MetricsCache::stampOf(read->face(i).file));
    }
    return fresh;
}

} // namespace

void FontSystem::takeFonts(const std::shared_ptr<FreshFonts> &fresh)
{
    if (!fresh || !fresh->fresh)
        return;
    d->lookups.waitForDone();
    const std::vector<int> place = d->catalogue.reload(std::move(fresh->fresh));
    // What was read ahead may be of files changed since; the stamps taken
    // with the fresh read stand in for it.
    d->aheadCount = d->catalogue.faceCount();
    d->ahead = std::make_unique<AheadRead[]>(std::size_t(d->aheadCount));
    if (place.size() == fresh->stamps.size())
        for (std::size_t i = 0; i < place.size(); ++i) {
            AheadRead &a = d->ahead[std::size_t(place[i])];
            a.stamp = fresh->stamps[i];
            a.state.store(AheadRead::Done, std::memory_order_relaxed);
        }
    if (d->qtKeptToInterface)
        d->giveQtInterfaceFonts();
    d->facesChanged();
    // A file at the same place may hold other bytes now: its tables are
    // read again, and a face that failed is tried again.
    d->engine.faces().clearFailed();
    d->metrics.clear();
    d->metrics.resize(std::size_t(d->catalogue.faceCount()));
    d->lastFace.reset();
}

TextEngine &FontSystem::engine() { return d->engine; }

std::optional<SampleFace> FontSystem::textFace(const FontSpec &request, int dpi, RenderTarget target)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    if (r.face < 0)
        return std::nullopt;
    return d->textFace(request, dpi, r, target);
}

int FontSystem::pixelSize(const FontSpec &request, int dpi, RenderTarget target)
{
    std::int64_t px = request.pixelHeight ? request.pixelHeight : pointsToPixels(request.size, dpi);
    if (px < 0)
        px = -px;
    return int(std::clamp<std::int64_t>(px, 1, target == RenderTarget::Paper ? MaxPaperPixelSize : MaxPixelSize));
}

const FcCharSet *FontSystem::drawnCharset(const FontSpec &request)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    FcCharSet *set = nullptr;
    if (r.face < 0 || !d->catalogue.face(r.face).pattern
        || FcPatternGetCharSet(d->catalogue.face(r.face).pattern, FC_CHARSET, 0, &set) != FcResultMatch)
        return nullptr;
    return set;
}

FontSystem::ResolvedFace FontSystem::resolve(const FontSpec &request)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    ResolvedFace out;
    if (r.face >= 0) {
        const FaceCatalogue::FaceRecord &f = d->catalogue.face(r.face);
        out.file = QString::fromUtf8(f.file);
        out.index = f.index;
        out.qtFamily = d->catalogue.qtFamilyOf(r.face);
        out.styleName = d->catalogue.styleOf(r.face);
    }
    out.syntheticBold = r.bold;
    out.syntheticItalic = r.italic;
    return out;
}

QFont FontSystem::qfont(const FontSpec &request, int dpi)
{
    return d->qtFont(d->resolve(request), pixelSize(request, dpi), request.style.underline,
                     request.style.strikeOut, !request.isSample);
}

FontSystem::LineMetrics FontSystem::lineMetrics(const FontSpec &request, int dpi, RenderTarget target)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    if (r.face < 0 || !request.isSample) {
        // Qt's fonts keep the screen's bound on paper too.
        const QFontMetrics fm(d->qtFont(r, pixelSize(request, dpi), false, false, !request.isSample));
        return {fm.ascent(), fm.descent()};
    }
    if (const std::optional<LineMetrics> lm = d->faceMetrics(r.face, pixelSize(request, dpi, target)))
        return *lm;
    return d->interfaceMetrics(pixelSize(FontSpec::interfaceFont(), dpi));
}

bool FontSystem::isSymbolFont(const FontSpec &request)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    return r.face >= 0 && d->read(r.face).symbol;
}

std::optional<int> FontSystem::sampleWidth(const FontSpec &request, int dpi, QStringView text, RenderTarget target)
{
    const std::optional<SampleFace> face = d->sampleFace(request, dpi, target);
    if (!face)
        return std::nullopt;
    return d->engine.width(*face, text);
}

std::optional<QList<int>> FontSystem::sampleWidths(const FontSpec &request, int dpi, const QStringList &texts,
                                                   RenderTarget target)
{
    const std::optional<SampleFace> face = d->sampleFace(request, dpi, target);
    if (!face)
        return std::nullopt;
    return d->engine.widths(*face, texts);
}

namespace {

TextEngine::Paint paintOf(const FontSpec &request, const QColor &background, RenderTarget target)
{
    return {request.color, background, request.style.underline, request.style.strikeOut, target};
}

} // namespace

std::optional<int> FontSystem::drawSample(QPainter &painter, const FontSpec &request, int dpi, int x, int top,
                                          QStringView text, const QColor &background, RenderTarget target)
{
    const std::optional<SampleFace> face = d->sampleFace(request, dpi, target);
    if (!face)
        return std::nullopt;
    return d->engine.draw(painter, *face, x, top, text, paintOf(request, background, target));
}

bool FontSystem::drawSamples(QPainter &painter, const FontSpec &request, int dpi, const QList<QPoint> &at,
                             const QStringList &texts, const QColor &background)
{
    const std::optional<SampleFace> face = d->sampleFace(request, dpi, RenderTarget::Screen);
    if (!face)
        return false;
    return d->engine.drawMany(painter, *face, at, texts, paintOf(request, background, RenderTarget::Screen));
}

void FontSystem::prepareSamples(int dpi, std::vector<SampleRequest> requests, double ratio)
{
    std::vector<SampleRequest> prepared;
    prepared.reserve(requests.size());
    for (SampleRequest &s : requests)
        if (const std::optional<SampleFace> face = d->sampleFace(s.font, dpi, s.target)) {
            s.face = *face;
            if (s.target == RenderTarget::Screen)
                if (const std::optional<SampleFace> device = TextEngine::deviceFace(*face, ratio)) {
                    s.face = *device;
                    s.x = qRound(s.x * ratio);
                    s.left = qRound(s.left * ratio);
                    s.right = qRound(s.right * ratio);
                }
            prepared.push_back(std::move(s));
        }
    if (d->engine.preparing())
        d->engine.submit(std::move(prepared));
    else
        d->engine.prepare(std::move(prepared));
}

void FontSystem::lookAhead(const QStringList &families, FontStyle style)
{
    // A page's families in a few parts at once, so that they are known
    // before a Page Down that follows at once.
    constexpr qsizetype Part = 8;
    for (qsizetype i = 0; i < families.size(); i += Part)
        if (std::shared_ptr<FaceCatalogue::Lookup> lookup
            = d->catalogue.lookAhead(families.mid(i, Part), style.bold, style.italic))
            d->lookups.start([lookup = std::move(lookup)] {
                lookup->run();
                // A font file not read for a while is on the disk again
                // (the kernel drops cold file pages): fetched now, its
                // row's first paint does not wait for it.
                for (const char *file : lookup->files())
                    FaceCache::readAhead(file);
            });
}

void FontSystem::saveMetricsCache(bool inBackground)
{
    std::vector<MetricsCache::Face> faces(std::size_t(d->catalogue.faceCount()));
    for (int i = 0; i < d->catalogue.faceCount(); ++i)
        faces[std::size_t(i)] = {d->catalogue.face(i).file, d->catalogue.face(i).index};
    std::optional<std::vector<unsigned char>> bytes = d->diskMetrics.encodeIfChanged(faces);
    if (!bytes)
        return;
    // One write at a time, and none after a later one: a write still
    // queued behind the lookups when the program ends is dropped.
    auto write = [impl = d.get(), made = ++d->writesMade, bytes = std::move(*bytes)] {
        const std::lock_guard lock(impl->writing);
        if (made > impl->writesDone) {
            impl->diskMetrics.write(bytes);
            impl->writesDone = made;
        }
    };
    if (inBackground)
        d->lookups.start(std::move(write), 1);
    else
        write();
}

int FontSystemTestAccess::metricsReadFromFiles(const FontSystem &fonts)
{
    return fonts.d->readFromFiles;
}

void FontSystemTestAccess::waitForLookAhead(FontSystem &fonts)
{
    fonts.d->lookups.waitForDone();
}

int FontSystemTestAccess::matchesHere(const FontSystem &fonts)
{
    return fonts.d->catalogue.matchesHere();
}

FontSystem::Batch::Batch()
{
    FontSystem::instance().d->engine.begin();
}

FontSystem::Batch::~Batch()
{
    FontSystem::instance().d->engine.finish();
}
