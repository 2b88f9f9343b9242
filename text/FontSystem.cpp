#include "FontSystem.h"

#include "FaceCatalogue.h"
#include "SfntMetrics.h"
#include "TextEngine.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QThreadPool>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <list>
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

// Reads a font file through a small window, so that tables lying close
// together (head and hhea, OS/2 and cmap often do) cost one system call.
class FileSource : public SfntSource {
public:
    explicit FileSource(const char *file) : m_fd(::open(file, O_RDONLY | O_CLOEXEC)) {}
    ~FileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    bool read(std::uint32_t offset, void *buf, std::size_t len) override
    {
        if (len > sizeof m_window)
            return ::pread(m_fd, buf, len, off_t(offset)) == ssize_t(len);
        if (offset < m_start || quint64(offset) + len > quint64(m_start) + m_size) {
            const ssize_t got = ::pread(m_fd, m_window, sizeof m_window, off_t(offset));
            m_start = offset;
            m_size = got > 0 ? size_t(got) : 0;
            if (m_size < len)
                return false;
        }
        std::memcpy(buf, m_window + (offset - m_start), len);
        return true;
    }

private:
    int m_fd;
    std::uint32_t m_start = 0;
    size_t m_size = 0;
    unsigned char m_window[2048];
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
    FaceCatalogue catalogue;
    TextEngine engine;
    std::vector<FaceMetrics> metrics;

    struct KeptFont {
        quint64 key;
        QFont font;
    };
    std::list<KeptFont> kept;   // most recent first
    QHash<quint64, std::list<KeptFont>::iterator> keptByKey;
    bool postRoutineAdded = false;
    // Lookups ahead, behind everything else. Declared after the catalogue,
    // so it is gone (and done) before the catalogue.
    QThreadPool lookups;

    Impl() : metrics(std::size_t(catalogue.faceCount()))
    {
        lookups.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
        lookups.setThreadPriority(QThread::LowPriority);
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
    TextFace textFace(const FontSpec &s, int dpi, const FaceCatalogue::Resolution &r);
    // The face of a sample font, or nothing when no face is installed. The
    // last one is kept: a map paint asks for one face 224 times.
    std::optional<TextFace> sampleFace(const FontSpec &s, int dpi);
    struct LastFace {
        QString family;
        bool bold = false, italic = false;
        int px = 0;
        std::optional<TextFace> face;
    };
    std::optional<LastFace> lastFace;
    FaceMetrics &read(int face);
    std::optional<LineMetrics> sizedMetrics(int face, int px);
    std::optional<LineMetrics> faceMetrics(int face, int px);
    LineMetrics interfaceMetrics(int px);

    QFont qtFont(const FaceCatalogue::Resolution &r, int px, bool underline, bool strikeOut, bool merging);
    void dropQtFonts();
};

FaceMetrics &FontSystem::Impl::read(int face)
{
    FaceMetrics &m = metrics[std::size_t(face)];
    if (m.source != FaceMetrics::Source::Unread)
        return m;
    const FaceCatalogue::Face &f = catalogue.face(face);
    FileSource source(f.file);
    if (source.ok() && readSfntMetrics(source, f.index, m.tables)) {
        m.source = FaceMetrics::Source::Tables;
        m.symbol = m.tables.symbol;
        return m;
    }
    m.source = FaceMetrics::Source::FreeType;
    TextFace probe;
    probe.id = face;
    probe.file = f.file;
    probe.index = f.index;
    probe.px = 16;
    m.symbol = engine.isSymbolFace(probe);
    return m;
}

// FreeType's own size metrics, as Qt's FreeType engine takes them: the
// scaled metrics, or a bitmap strike's where one has exactly this size. A
// face with strikes only scales the nearest strike's.
std::optional<FontSystem::LineMetrics> FontSystem::Impl::sizedMetrics(int faceId, int px)
{
    const FaceCatalogue::Face &rec = catalogue.face(faceId);
    const FaceCache::Face f = engine.faces().acquire(faceId, rec.file, rec.index, px);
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
    return lm;
}

FontSystem::LineMetrics FontSystem::Impl::interfaceMetrics(int px)
{
    const FaceCatalogue::Resolution r = catalogue.resolve(FontSpec::interfaceFont().family, false, false);
    const QFontMetrics fm(qtFont(r, px, false, false, true));
    return {fm.ascent(), fm.descent()};
}

TextFace FontSystem::Impl::textFace(const FontSpec &s, int dpi, const FaceCatalogue::Resolution &r)
{
    TextFace t;
    const FaceCatalogue::Face &f = catalogue.face(r.face);
    t.id = r.face;
    t.file = f.file;
    t.index = f.index;
    t.px = pixelSize(s, dpi);
    const FaceCatalogue::Rendering &rendering = catalogue.rendering(s.family, s.style.bold, s.style.italic);
    t.rendering = rendering;
    t.bold = r.bold || (s.style.bold && rendering.embolden);
    t.oblique = r.italic;
    const LineMetrics lm = faceMetrics(r.face, t.px).value_or(LineMetrics{t.px * 4 / 5, t.px - t.px * 4 / 5});
    t.ascent = lm.ascent;
    t.descent = lm.descent;
    return t;
}

std::optional<TextFace> FontSystem::Impl::sampleFace(const FontSpec &s, int dpi)
{
    const int px = pixelSize(s, dpi);
    if (lastFace && lastFace->px == px && lastFace->bold == s.style.bold && lastFace->italic == s.style.italic
        && lastFace->family == s.family)
        return lastFace->face;
    const FaceCatalogue::Resolution r = resolve(s);
    std::optional<TextFace> face;
    if (r.face >= 0)
        face = textFace(s, dpi, r);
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
        font.setFamily(catalogue.qtFamilyOf(r.face));
        font.setStyleName(catalogue.styleOf(r.face));
    }
    font.setPixelSize(px);
    // Asked for only where the face lacks them, so that Qt synthesises. A
    // merging font reports the weight and slant asked for rather than its
    // face's, so it asks for a bold or slanted face's own as well.
    bool bold = r.bold, italic = r.italic;
    if (merging && r.face >= 0) {
        const FaceCatalogue::Face &f = catalogue.face(r.face);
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
    // Qt emboldens a face that lacks bold only below 64 pixels unless told
    // otherwise; bold must look bold at every size.
    if (!qEnvironmentVariableIsSet("QT_NO_SYNTHESIZED_BOLD_LIMIT"))
        qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
    Impl *impl = d.get();
    dropKeptFonts = [impl] { impl->dropQtFonts(); };
}

FontSystem::~FontSystem() = default;

const QStringList &FontSystem::installedFamilies() const { return d->catalogue.names(); }

QString FontSystem::defaultFamily() const { return d->catalogue.defaultFamily(); }

TextEngine &FontSystem::engine() { return d->engine; }

std::optional<TextFace> FontSystem::textFace(const FontSpec &request, int dpi)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    if (r.face < 0)
        return std::nullopt;
    return d->textFace(request, dpi, r);
}

int FontSystem::pixelSize(const FontSpec &request, int dpi)
{
    std::int64_t px = request.pixelHeight ? request.pixelHeight : pointsToPixels(request.size, dpi);
    if (px < 0)
        px = -px;
    return int(std::clamp<std::int64_t>(px, 1, MaxPixelSize));
}

FontSystem::Face FontSystem::resolve(const FontSpec &request)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    Face out;
    if (r.face >= 0) {
        const FaceCatalogue::Face &f = d->catalogue.face(r.face);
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

FontSystem::LineMetrics FontSystem::lineMetrics(const FontSpec &request, int dpi)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    const int px = pixelSize(request, dpi);
    if (r.face < 0 || !request.isSample) {
        const QFontMetrics fm(d->qtFont(r, px, false, false, !request.isSample));
        return {fm.ascent(), fm.descent()};
    }
    if (const std::optional<LineMetrics> lm = d->faceMetrics(r.face, px))
        return *lm;
    return d->interfaceMetrics(pixelSize(FontSpec::interfaceFont(), dpi));
}

bool FontSystem::isSymbolFont(const FontSpec &request)
{
    const FaceCatalogue::Resolution r = d->resolve(request);
    return r.face >= 0 && d->read(r.face).symbol;
}

std::optional<int> FontSystem::sampleWidth(const FontSpec &request, int dpi, QStringView text)
{
    const std::optional<TextFace> face = d->sampleFace(request, dpi);
    if (!face)
        return std::nullopt;
    return d->engine.width(*face, text);
}

std::optional<QList<int>> FontSystem::sampleWidths(const FontSpec &request, int dpi, const QStringList &texts)
{
    const std::optional<TextFace> face = d->sampleFace(request, dpi);
    if (!face)
        return std::nullopt;
    return d->engine.widths(*face, texts);
}

namespace {

TextEngine::Paint paintOf(const FontSpec &request, const QColor &background, bool paper)
{
    return {request.color, background, request.style.underline, request.style.strikeOut, paper};
}

} // namespace

std::optional<int> FontSystem::drawSample(QPainter &painter, const FontSpec &request, int dpi, int x, int top,
                                          QStringView text, const QColor &background, bool paper)
{
    const std::optional<TextFace> face = d->sampleFace(request, dpi);
    if (!face)
        return std::nullopt;
    return d->engine.draw(painter, *face, x, top, text, paintOf(request, background, paper));
}

bool FontSystem::drawSamples(QPainter &painter, const FontSpec &request, int dpi, const QList<QPoint> &at,
                             const QStringList &texts, const QColor &background)
{
    const std::optional<TextFace> face = d->sampleFace(request, dpi);
    if (!face)
        return false;
    return d->engine.drawMany(painter, *face, at, texts, paintOf(request, background, false));
}

void FontSystem::prepareSamples(int dpi, const std::vector<SampleRequest> &requests)
{
    std::vector<TextEngine::Request> prepared;
    prepared.reserve(requests.size());
    for (const SampleRequest &s : requests)
        if (const std::optional<TextFace> face = d->sampleFace(s.font, dpi))
            prepared.push_back({*face, s.text, s.x, s.left, s.right, s.paper});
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

void FontSystem::waitForLookAhead()
{
    d->lookups.waitForDone();
}

int FontSystem::matchesHere() const
{
    return d->catalogue.matchesHere();
}

FontSystem::Batch::Batch()
{
    FontSystem::instance().d->engine.begin();
}

FontSystem::Batch::~Batch()
{
    FontSystem::instance().d->engine.finish();
}
