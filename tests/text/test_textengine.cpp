// The text engine against real fonts: the face it draws is the face
// fontconfig resolves, its glyphs are FreeType's own rendering of that face
// as fontconfig's settings for it say (the test's own configuration,
// textengine-fonts.conf, gives each kind of setting to one family), and
// bold, lines, colour glyphs and paper outlines come out as drawn.
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "text/FontSystem.h"
#include "text/TextEngine.h"
#include "text/TextEngineTesting.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QTest>

#include <cmath>
#include <optional>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace {

FontSpec sample(const QString &family, int px, bool bold = false, bool italic = false)
{
    FontSpec s;
    s.family = family;
    s.pixelHeight = px;
    s.charset = 0;
    s.style.bold = bold;
    s.style.italic = italic;
    s.isSample = true;
    return s;
}

// What fontconfig itself says of a family in a style at a size, matched
// over every installed font: the face, and how to draw it. A setting
// fontconfig leaves unset is left to FreeType's defaults.
struct FontconfigAdvice {
    QByteArray file;
    int index = 0;
    std::optional<bool> antialias, hinting, autohint, embolden;
    std::optional<int> hintStyle, rgba;
    std::optional<FT_Matrix> matrix;
};

FontconfigAdvice fontconfigAdvice(const QString &family, bool bold, bool italic, int px)
{
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, px);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern *m = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    FontconfigAdvice a;
    if (!m)
        return a;
    FcChar8 *file = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
        a.file = reinterpret_cast<const char *>(file);
    FcPatternGetInteger(m, FC_INDEX, 0, &a.index);
    auto boolean = [m](const char *name) -> std::optional<bool> {
        FcBool b;
        return FcPatternGetBool(m, name, 0, &b) == FcResultMatch ? std::optional<bool>(b) : std::nullopt;
    };
    auto integer = [m](const char *name) -> std::optional<int> {
        int i;
        return FcPatternGetInteger(m, name, 0, &i) == FcResultMatch ? std::optional<int>(i) : std::nullopt;
    };
    a.antialias = boolean(FC_ANTIALIAS);
    a.hinting = boolean(FC_HINTING);
    a.autohint = boolean(FC_AUTOHINT);
    a.embolden = boolean(FC_EMBOLDEN);
    a.hintStyle = integer(FC_HINT_STYLE);
    a.rgba = integer(FC_RGBA);
    FcMatrix *matrix = nullptr;
    if (FcPatternGetMatrix(m, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
        a.matrix = FT_Matrix{FT_Fixed(std::lround(matrix->xx * 0x10000)), FT_Fixed(std::lround(matrix->xy * 0x10000)),
                             FT_Fixed(std::lround(matrix->yx * 0x10000)), FT_Fixed(std::lround(matrix->yy * 0x10000))};
    FcPatternDestroy(m);
    return a;
}

FT_Library freeType()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// Where the engine adds to what fontconfig says, on purpose: bold and a
// slant for a face that lacks them (whether or not the configuration
// carries fontconfig's stock rules for them, as the tests' does not), with
// FreeType's own emboldening and the shear of those stock rules.
struct Synthesis {
    bool bold = false;
    bool oblique = false;
};

// The stock rules' slant: x moves a fifth of y.
constexpr FT_Matrix StockOblique{0x10000, FT_Fixed(0.2 * 0x10000), 0, 0x10000};

struct Reference {
    QImage mask;
    int left = 0, top = 0;
    FT_UInt glyph = 0;
};

// FreeType's rendering of a character as fontconfig advises it: its
// default loading with the load target of the hinting and antialiasing
// asked for, rendered in that target's mode. Where the engine departs from
// the advice on purpose, so does this:
// - outline faces are drawn from their outlines, whatever fontconfig says
//   of embedded bitmaps;
// - coverage is grey whatever subpixel order (rgba) fontconfig gives: one
//   mask serves every colour, background and paper.
Reference freeTypeRendering(const FontconfigAdvice &a, char32_t c, int px, Synthesis synthesis)
{
    Reference r;
    FT_Face face = nullptr;
    if (FT_New_Face(freeType(), a.file.constData(), a.index, &face) != 0)
        return r;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    FT_Matrix matrix = a.matrix ? *a.matrix : StockOblique;
    FT_Set_Transform(face, a.matrix || synthesis.oblique ? &matrix : nullptr, nullptr);
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
    if (!a.hinting.value_or(true) || a.hintStyle == FC_HINT_NONE)
        flags |= FT_LOAD_NO_HINTING;
    if (a.autohint.value_or(false))
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!a.antialias.value_or(true))
        flags |= FT_LOAD_TARGET_MONO;
    else if (a.hintStyle == FC_HINT_SLIGHT)
        flags |= FT_LOAD_TARGET_LIGHT;
    r.glyph = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, r.glyph, flags) == 0) {
        if (a.embolden.value_or(false) || synthesis.bold)
            FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_LOAD_TARGET_MODE(flags)) == 0) {
            const FT_Bitmap &b = face->glyph->bitmap;
            r.mask = QImage(int(b.width), int(b.rows), QImage::Format_Alpha8);
            for (int y = 0; y < int(b.rows); ++y)
                for (int x = 0; x < int(b.width); ++x)
                    r.mask.scanLine(y)[x] = b.pixel_mode == FT_PIXEL_MODE_MONO
                                                ? ((b.buffer[y * b.pitch + (x >> 3)] & (0x80 >> (x & 7))) ? 255 : 0)
                                                : b.buffer[y * b.pitch + x];
            r.left = face->glyph->bitmap_left;
            r.top = face->glyph->bitmap_top;
        }
    }
    FT_Done_Face(face);
    return r;
}

QImage draw(TextEngine &engine, const SampleFace &face, const QString &text, const TextEngine::Paint &paint,
            QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    engine.draw(p, face, 4, 4, text, paint);
    return img;
}

qint64 ink(const QImage &img)
{
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += 255 - qGray(img.pixel(x, y));
    return sum;
}

// Rows from..to (excluded) that hold any ink.
int inkedRows(const QImage &img, int from, int to)
{
    int rows = 0;
    for (int y = std::max(from, 0); y < std::min(to, img.height()); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                ++rows;
                break;
            }
    return rows;
}

const TextEngine::Paint Black{Qt::black, Qt::white, false, false, RenderTarget::Screen};

// The map's cells: one character each.
QStringList latinCells()
{
    QStringList cells;
    for (char16_t c = 32; c < 256; ++c)
        if (c < 127 || c > 160)
            cells << QString(QChar(c));
    return cells;
}

// The request drawn by both engines on white: the same width and pixels.
bool drawsAlike(TextEngine &plain, TextEngine &ahead, const SampleRequest &r, QSize size, int top)
{
    QImage a(size, QImage::Format_RGB32), b(size, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    QPainter pa(&a), pb(&b);
    TextEngine::Paint paint = Black;
    paint.target = r.target;
    const std::optional<int> wa = plain.draw(pa, r.face, r.x, top, r.text, paint);
    const std::optional<int> wb = ahead.draw(pb, r.face, r.x, top, r.text, paint);
    return wa == wb && a == b;
}

// Every request draws in `ahead` as in `plain`, and `ahead` renders nothing
// more for them: what is wrong, or nothing.
QString drawnAsWithout(TextEngine &plain, TextEngine &ahead, const std::vector<SampleRequest> &requests,
                       QSize size, int top)
{
    const std::size_t rendered = TextEngineTestAccess::glyphBytes(ahead);
    for (const SampleRequest &r : requests)
        if (!drawsAlike(plain, ahead, r, size, top))
            return QStringLiteral("drawn otherwise: %1 at %2 px").arg(r.text).arg(r.face.px);
    if (TextEngineTestAccess::glyphBytes(ahead) != rendered)
        return QStringLiteral("%1 glyph bytes rendered while drawing").arg(qint64(TextEngineTestAccess::glyphBytes(ahead) - rendered));
    return {};
}

} // namespace

class TestTextEngine : public QObject {
    Q_OBJECT
private slots:
    // The test's own configuration (textengine-fonts.conf) is the one in
    // effect: else the rows below that draw by its settings draw by the
    // defaults, and test nothing more than the others.
    void initTestCase()
    {
        auto advice = [](const char *family, bool bold = false, bool italic = false) {
            return fontconfigAdvice(QString::fromLatin1(family), bold, italic, 13);
        };
        QVERIFY2(advice("Liberation Mono").antialias == false, "the test's drawing settings are not in effect");
        QCOMPARE(advice("Liberation Sans").hintStyle, FC_HINT_SLIGHT);
        QCOMPARE(advice("Liberation Sans", true).embolden, true);
        QCOMPARE(advice("Liberation Serif").hinting, false);
        QCOMPARE(advice("DejaVu Serif Condensed").autohint, true);
        QCOMPARE(advice("DejaVu Sans Condensed", true).rgba, FC_RGBA_RGB);
        const FontconfigAdvice math = advice("DejaVu Math TeX Gyre", true, true);
        QVERIFY(math.embolden == true && math.matrix && math.matrix->xy != StockOblique.xy);
        // The rest draw by the defaults.
        const FontconfigAdvice plain = advice("DejaVu Sans", true, true);
        QVERIFY(!plain.embolden && !plain.matrix && !plain.rgba && plain.antialias.value_or(true));
    }

    // For every family of the tests' set in each style, the engine draws
    // the face fontconfig resolves.
    void resolvesTheFaceFontconfigMatches_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        for (const QString &family : FontSystem::instance().installedFamilies())
            for (int style = 0; style < 4; ++style)
                QTest::addRow("%s%s%s", qPrintable(family), style & 1 ? " bold" : "", style & 2 ? " italic" : "")
                    << family << bool(style & 1) << bool(style & 2);
    }
    void resolvesTheFaceFontconfigMatches()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        FontSystem &fs = FontSystem::instance();
        const QString fcName = family == QLatin1String("Default") ? fs.defaultFamily() : family;
        const FontconfigAdvice advice = fontconfigAdvice(fcName, bold, italic, 12);
        QVERIFY(!advice.file.isEmpty());
        const FontSystem::ResolvedFace resolved = fs.resolve(sample(family, 12, bold, italic));
        QCOMPARE(QFile::encodeName(resolved.file), advice.file);
        QCOMPARE(resolved.index, advice.index);
        const std::optional<SampleFace> face = fs.textFace(sample(family, 12, bold, italic), 96);
        QVERIFY(face);
        QCOMPARE(QByteArray(face->file), advice.file);
        QCOMPARE(face->index, advice.index);
    }

    // Each glyph the engine draws, at a small and a large size, is
    // FreeType's rendering of the face fontconfig resolves, drawn as
    // fontconfig says for that family, style and size: antialiasing,
    // hinting and its style, the autohinter, emboldening and a matrix.
    // Where the face lacks the bold or italic asked for, the engine also
    // emboldens or slants it, whatever the configuration says: the rows
    // name where.
    void glyphsAreFreeTypesRendering_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("emboldened");
        QTest::addColumn<bool>("slanted");
        QTest::newRow("regular") << "DejaVu Sans" << false << false << false << false;
        QTest::newRow("own bold face") << "DejaVu Sans" << true << false << false << false;
        QTest::newRow("own italic face") << "DejaVu Serif" << false << true << false << false;
        QTest::newRow("own bold oblique face") << "DejaVu Sans Mono" << true << true << false << false;
        QTest::newRow("default family") << "Default" << false << false << false << false;
        QTest::newRow("extra light, emboldened") << "DejaVu Sans Light" << true << false << true << false;
        QTest::newRow("extra light, slanted") << "DejaVu Sans Light" << false << true << false << true;
        QTest::newRow("extra light, emboldened and slanted") << "DejaVu Sans Light" << true << true << true << true;
        QTest::newRow("no antialiasing") << "Liberation Mono" << false << false << false << false;
        QTest::newRow("no antialiasing, bold italic") << "Liberation Mono" << true << true << false << false;
        QTest::newRow("slight hinting") << "Liberation Sans" << false << false << false << false;
        // The configuration emboldens the face's own bold.
        QTest::newRow("slight hinting, bold emboldened by fontconfig") << "Liberation Sans" << true << false << false << false;
        QTest::newRow("no hinting") << "Liberation Serif" << false << true << false << false;
        QTest::newRow("autohinter") << "DejaVu Serif Condensed" << false << false << false << false;
        QTest::newRow("subpixel order given") << "DejaVu Sans Condensed" << true << false << false << false;
        // fontconfig's own bold and slant: the configuration's matrix is
        // the whole transform, in place of the engine's shear.
        QTest::newRow("fontconfig's bold and slant") << "DejaVu Math TeX Gyre" << true << true << true << true;
        QTest::newRow("fontconfig's face without rules") << "DejaVu Math TeX Gyre" << false << false << false << false;
    }
    void glyphsAreFreeTypesRendering()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, emboldened);
        QFETCH(bool, slanted);
        FontSystem &fs = FontSystem::instance();
        const QString fcName = family == QLatin1String("Default") ? fs.defaultFamily() : family;
        for (int px : {13, 40}) {
            const FontconfigAdvice advice = fontconfigAdvice(fcName, bold, italic, px);
            QVERIFY(!advice.file.isEmpty());
            const std::optional<SampleFace> face = fs.textFace(sample(family, px, bold, italic), 96);
            QVERIFY(face);
            QCOMPARE(QByteArray(face->file), advice.file);
            const QString text = QStringLiteral("Rg&");
            const std::optional<TextEngine::Run> run = fs.engine().layout(*face, text);
            QVERIFY(run && run->glyphs.size() == 3);
            for (int i = 0; i < 3; ++i) {
                const Reference ref = freeTypeRendering(advice, text.at(i).unicode(), px, {emboldened, slanted});
                QVERIFY(!ref.mask.isNull());
                const TextEngine::Glyph &g = fs.engine().glyph(*face, run->glyphs[size_t(i)].glyph, RenderTarget::Screen);
                QCOMPARE(run->glyphs[size_t(i)].glyph, ref.glyph);
                QVERIFY2(g.image() == ref.mask && g.left == ref.left && g.top == ref.top,
                         qPrintable(QStringLiteral("%1 at %2 px: %3x%4 at (%5, %6) where FreeType renders %7x%8 at (%9, %10)")
                                        .arg(text.at(i)).arg(px).arg(g.width).arg(g.height).arg(g.left).arg(g.top)
                                        .arg(ref.mask.width()).arg(ref.mask.height()).arg(ref.left).arg(ref.top)));
            }
        }
    }

    // Bold is darker than regular, whether the family has a bold face or is
    // emboldened; emboldened, its advances grow with the strokes.
    void boldIsDarker_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("synthetic");
        QTest::newRow("own bold face") << "DejaVu Sans" << false;
        QTest::newRow("emboldened light") << "DejaVu Sans Light" << true;
        QTest::newRow("own bold, monospaced") << "DejaVu Sans Mono" << false;
    }
    void boldIsDarker()
    {
        QFETCH(QString, family);
        QFETCH(bool, synthetic);
        FontSystem &fs = FontSystem::instance();
        for (int px : {12, 48}) {
            const SampleFace regular = *fs.textFace(sample(family, px), 96);
            const SampleFace bold = *fs.textFace(sample(family, px, true), 96);
            QCOMPARE(bold.bold, synthetic);
            const QString word = QStringLiteral("Handgloves");
            const QSize size(px * 10, px * 2);
            QVERIFY2(ink(draw(fs.engine(), bold, word, Black, size)) > ink(draw(fs.engine(), regular, word, Black, size)) * 11 / 10,
                     "bold is not darker than regular");
            if (synthetic)
                QVERIFY(*fs.engine().width(bold, word) > *fs.engine().width(regular, word));
        }
    }

    // Underline below the baseline and strike-out above it, from the face's
    // own metrics; a text of blanks shows nothing but the lines.
    void underlineAndStrikeOut()
    {
        FontSystem &fs = FontSystem::instance();
        const SampleFace face = *fs.textFace(sample(QStringLiteral("Liberation Serif"), 40), 96);
        const QString blanks(6, u' ');
        const QSize size(300, 80);
        const int baseline = 4 + face.ascent;
        TextEngine::Paint paint = Black;
        QCOMPARE(ink(draw(fs.engine(), face, blanks, paint, size)), 0);
        paint.underline = true;
        QImage img = draw(fs.engine(), face, blanks, paint, size);
        QVERIFY(inkedRows(img, baseline, baseline + face.descent) > 0);
        QCOMPARE(inkedRows(img, 0, baseline), 0);
        // Across the whole advance.
        const int width = *fs.engine().width(face, blanks);
        QVERIFY(width > 40);
        int line = baseline;
        while (line < size.height() && qGray(img.pixel(4 + width / 2, line)) >= 160)
            ++line;
        QVERIFY(qGray(img.pixel(5, line)) < 160 && qGray(img.pixel(4 + width - 2, line)) < 160);
        QCOMPARE(qGray(img.pixel(4 + width + 2, line)), 255);
        paint.underline = false;
        paint.strikeOut = true;
        img = draw(fs.engine(), face, blanks, paint, size);
        QVERIFY(inkedRows(img, baseline - face.ascent / 2, baseline) > 0);
        QCOMPARE(inkedRows(img, baseline, size.height()), 0);
    }

    // On paper a glyph is its outline, where the screen's mask is.
    void paperGlyphsAreOutlines()
    {
        FontSystem &fs = FontSystem::instance();
        for (bool italic : {false, true}) {
            const SampleFace face = *fs.textFace(sample(QStringLiteral("DejaVu Sans Light"), 60, true, italic), 96);
            const TextEngine::Run run = *fs.engine().layout(face, QStringLiteral("W"));
            const TextEngine::Glyph &screen = fs.engine().glyph(face, run.glyphs[0].glyph, RenderTarget::Screen);
            const QRectF mask(screen.left, -screen.top, screen.width, screen.height);
            const TextEngine::Glyph &paper = fs.engine().glyph(face, run.glyphs[0].glyph, RenderTarget::Paper);
            QVERIFY(!paper.failed && !paper.bits);
            const QRectF outline = paper.path.boundingRect();
            for (qreal d : {outline.left() - mask.left(), outline.top() - mask.top(),
                            outline.right() - mask.right(), outline.bottom() - mask.bottom()})
                QVERIFY2(std::abs(d) <= 2, qPrintable(QString::number(d)));
        }
    }

    // A colour glyph font (one bitmap strike) draws its glyphs in colour,
    // scaled to the size asked for.
    void colourGlyphsAtAnySize_data()
    {
        QTest::addColumn<int>("px");
        QTest::newRow("8 px") << 8;
        QTest::newRow("16 px") << 16;
        QTest::newRow("200 px") << 200;
    }
    void colourGlyphsAtAnySize()
    {
        QFETCH(int, px);
        const QByteArray file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
        if (!QFile::exists(QString::fromLatin1(file)))
            QFAIL("fonts-noto-color-emoji is not installed");
        TextEngine engine;
        SampleFace face;
        face.id = 0;
        face.file = file.constData();
        face.index = 0;
        face.px = px;
        face.ascent = px;
        face.descent = px / 4;
        const QString smile = QStringLiteral("\U0001F600");
        const std::optional<int> width = engine.width(face, smile);
        QVERIFY(width && *width >= px * 3 / 4 && *width <= px * 2);
        const QImage img = draw(engine, face, smile, Black, QSize(px * 3 + 8, px * 3 + 8));
        QRect box;
        bool coloured = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c != Qt::white)
                    box |= QRect(x, y, 1, 1);
                coloured = coloured || std::abs(c.red() - c.blue()) > 60;
            }
        QVERIFY(coloured);
        QVERIFY2(box.height() >= px * 2 / 3 && box.height() <= px * 3 / 2 + 1, qPrintable(QString::number(box.height())));
    }

    // One paint of more glyphs than the glyph cache keeps (the map's cells,
    // composited at once) pushes out the cache half holding its first
    // glyphs while it places the others: those still draw as they draw
    // alone.
    void paintLargerThanTheGlyphCache()
    {
        FontSystem &fs = FontSystem::instance();
        TextEngine many, alone;
        // No helpers: a half pushed out is freed at once, and its memory
        // taken again by the next glyphs.
        TextEngineTestAccess::setThreads(many, 1);
        TextEngineTestAccess::setThreads(alone, 1);
        const SampleFace face = *fs.textFace(sample(QStringLiteral("DejaVu Sans"), 600), 96);
        // The first row shows; the rest are placed below it, out of sight.
        const int cell = 720, columns = 8;
        QStringList texts;
        QList<QPoint> at;
        for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
            const int i = int(texts.size());
            texts.append(QString(c));
            at.append(QPoint(i % columns * cell + 40, i < columns ? 20 : 100000));
        }
        const QSize size(columns * cell, cell);
        QImage together(size, QImage::Format_Grayscale8), apart(size, QImage::Format_Grayscale8);
        together.fill(Qt::white);
        apart.fill(Qt::white);
        std::size_t drawn = 0;
        {
            QPainter p(&together);
            QVERIFY(many.drawMany(p, face, at, texts, Black));
        }
        for (const QString &t : texts)
            drawn += many.glyph(face, many.layout(face, t)->glyphs[0].glyph, RenderTarget::Screen).byteCount();
        QVERIFY2(drawn > TextEngineTestAccess::GlyphBytes, "the paint did not outgrow the cache");
        {
            QPainter p(&apart);
            for (qsizetype i = 0; i < columns; ++i)
                QVERIFY(alone.draw(p, face, at[i].x(), at[i].y(), texts[i], Black));
        }
        QVERIFY(ink(together) > 0);
        QVERIFY(together == apart);
    }

    // Rendering ahead on several threads, for faces not yet open (a row
    // each) and for many glyphs of an open face (the map), leaves exactly
    // what the drawing needs in the caches, drawn as an engine that never
    // rendered ahead draws it. A face that cannot be opened is given up.
    void renderingAheadDrawsTheSame_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("paper");
        QTest::newRow("regular") << false << false << false;
        QTest::newRow("synthetic bold and oblique") << true << true << false;
        QTest::newRow("paper outlines") << false << false << true;
        QTest::newRow("paper, synthetic bold and oblique") << true << true << true;
    }
    void renderingAheadDrawsTheSame()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, paper);
        const RenderTarget target = paper ? RenderTarget::Paper : RenderTarget::Screen;
        FontSystem &fs = FontSystem::instance();
        TextEngine plain, ahead;
        TextEngineTestAccess::setThreads(plain, 1);
        TextEngineTestAccess::setThreads(ahead, 4);
        const QSize size(240, 60);

        // A row per family, and one that names a file that is not there.
        std::vector<SampleRequest> rows;
        for (const QString &family : fs.installedFamilies()) {
            const SampleFace face = *fs.textFace(sample(family, 17, bold, italic), 96);
            rows.push_back({face, family + QStringLiteral(" fi AVA"), 4, 0, size.width(), target});
        }
        SampleFace missing = rows.front().face;
        missing.id = 1 << 20;
        missing.file = "/nonexistent/quorvel-missing.ttf";
        rows.push_back({missing, QStringLiteral("gone"), 4, 0, size.width(), target});
        ahead.prepare(rows);
        QSet<int> faces;
        for (const SampleRequest &r : rows)
            faces.insert(r.face.id);
        QCOMPARE(ahead.faces().openCount(), int(faces.size()) - 1);
        QVERIFY(ahead.faces().hasFailed(missing.id));
        QVERIFY(TextEngineTestAccess::glyphBytes(ahead) > 0);
        const QString rowsWrong = drawnAsWithout(plain, ahead, rows, size, 4);
        QVERIFY2(rowsWrong.isEmpty(), qPrintable(rowsWrong));

        // The map: the face is open (measured), its cells rendered on copies.
        const SampleFace mapFace = *fs.textFace(sample(QStringLiteral("DejaVu Serif"), 23, bold, italic), 96);
        const QStringList cells = latinCells();
        QVERIFY(ahead.widths(mapFace, cells));
        std::vector<SampleRequest> map;
        for (const QString &c : cells)
            map.push_back({mapFace, c, 2, 0, 40, target});
        const std::size_t before = TextEngineTestAccess::glyphBytes(ahead);
        ahead.prepare(map);
        QVERIFY(TextEngineTestAccess::glyphBytes(ahead) > before + std::size_t(cells.size()) * 32);
        const QString mapWrong = drawnAsWithout(plain, ahead, map, QSize(40, 40), 4);
        QVERIFY2(mapWrong.isEmpty(), qPrintable(mapWrong));
    }

    // In steps, as a Page Down does it: rows handed over, a face measured
    // here meanwhile (the map's), its cells and more rows handed over, the
    // first rows drawn before the rest are done; the end leaves everything
    // the drawing needs, drawn as without.
    void renderingAheadInSteps()
    {
        FontSystem &fs = FontSystem::instance();
        TextEngine plain, ahead;
        TextEngineTestAccess::setThreads(plain, 1);
        TextEngineTestAccess::setThreads(ahead, 3);
        std::vector<SampleRequest> first, second, cells;
        const QStringList families = fs.installedFamilies();
        for (qsizetype i = 0; i < families.size(); ++i)
            (i % 2 ? second : first)
                .push_back({*fs.textFace(sample(families.at(i), 21), 96), families.at(i) + QStringLiteral(" Qz"), 2, 0, 300});
        const SampleFace mapFace = *fs.textFace(sample(families.at(1), 15), 96);
        for (const QString &c : latinCells())
            cells.push_back({mapFace, c, 1, 0, 30});
        ahead.begin();
        ahead.submit(first);
        QStringList texts;
        for (const SampleRequest &r : cells)
            texts << r.text;
        QVERIFY(ahead.widths(mapFace, texts));
        ahead.submit(cells);
        ahead.submit(second);
        // Drawing the last of the first ones waits for them alone and takes
        // them in while the others go on: drawing them then renders nothing
        // more, and a map cell drawn meanwhile waits for its glyphs.
        QVERIFY(drawsAlike(plain, ahead, first.back(), QSize(300, 40), 2));
        const QString firstWrong = drawnAsWithout(plain, ahead, first, QSize(300, 40), 2);
        QVERIFY2(firstWrong.isEmpty(), qPrintable(firstWrong));
        QVERIFY(ahead.preparing());
        QVERIFY(drawsAlike(plain, ahead, cells.back(), QSize(30, 40), 2));
        ahead.finish();
        std::vector<SampleRequest> all = first;
        all.insert(all.end(), second.begin(), second.end());
        all.insert(all.end(), cells.begin(), cells.end());
        const QString allWrong = drawnAsWithout(plain, ahead, all, QSize(300, 40), 2);
        QVERIFY2(allWrong.isEmpty(), qPrintable(allWrong));
    }

    // A family at two sizes, neither open yet, rendered ahead in one
    // session (a row and the sample pane): each size's shaped text is kept
    // at its own size, so both draw as without, again after the session.
    void oneFaceAtTwoSizesAhead()
    {
        FontSystem &fs = FontSystem::instance();
        TextEngine plain, ahead;
        TextEngineTestAccess::setThreads(plain, 1);
        TextEngineTestAccess::setThreads(ahead, 3);
        const QString text = QStringLiteral("DejaVu Serif Qz");
        const std::vector<SampleRequest> both{
            {*fs.textFace(sample(QStringLiteral("DejaVu Serif"), 16), 96), text, 2, 0, 300},
            {*fs.textFace(sample(QStringLiteral("DejaVu Serif"), 43), 96), text, 2, 0, 300}};
        ahead.prepare(both);
        for (int pass = 0; pass < 2; ++pass)
            for (const SampleRequest &r : both)
                QVERIFY2(drawsAlike(plain, ahead, r, QSize(400, 70), 2), qPrintable(QString::number(r.face.px)));
    }

    // More faces than the cache keeps, rendered ahead: the cache keeps its
    // count, the faces pushed out are handed to helpers to close (none
    // waits after the rendering), their memory goes, and every one of them
    // draws again as before.
    void facesPushedOutAreClosed()
    {
        FontSystem &fs = FontSystem::instance();
        TextEngine plain, ahead;
        TextEngineTestAccess::setThreads(plain, 1);
        TextEngineTestAccess::setThreads(ahead, 4);
        const SampleFace base = *fs.textFace(sample(QStringLiteral("DejaVu Sans"), 14), 96);
        std::vector<SampleRequest> rows;
        for (int i = 0; i < FaceCache::MaxFaces + 40; ++i) {
            SampleFace face = base;
            face.id = 5000 + i;   // one file under many names: each its own face
            rows.push_back({face, QStringLiteral("Row %1 of many").arg(i), 2, 0, 200});
        }
        ahead.prepare(rows);
        QVERIFY(ahead.faces().openCount() <= FaceCache::MaxFaces);
        QCOMPARE(ahead.faces().expiredCount(), 0);
        QTRY_VERIFY(ahead.faces().bytes() <= FaceCache::MaxBytes);
        for (const SampleRequest &r : rows)
            QVERIFY2(drawsAlike(plain, ahead, r, QSize(200, 30), 2), qPrintable(r.text));
        QVERIFY(ahead.faces().openCount() <= FaceCache::MaxFaces);
    }

    // A helper held up opening a face (a file on a mount that does not
    // answer): drawing waits for it no longer than the bound, the face then
    // counts as one that cannot be opened, the other faces draw as without,
    // and what the helper makes when it goes on is dropped.
    void heldUpHelperIsNotWaitedFor()
    {
        FontSystem &fs = FontSystem::instance();
        TextEngine plain, ahead;
        TextEngineTestAccess::setThreads(plain, 1);
        TextEngineTestAccess::setThreads(ahead, 3);
        const SampleFace held = *fs.textFace(sample(QStringLiteral("DejaVu Serif"), 27), 96);
        const SampleFace other = *fs.textFace(sample(QStringLiteral("DejaVu Sans"), 27), 96);
        QSemaphore entered, release;
        const Qt::HANDLE drawing = QThread::currentThreadId();
        TextEngineTestAccess::setJobStarts([&](int face) {
            if (face == held.id && QThread::currentThreadId() != drawing) {
                entered.release();
                release.acquire();
            }
        });
        const auto unhook = qScopeGuard([&] {
            release.release(100);
            TextEngineTestAccess::setJobStarts({});
        });
        const std::vector<SampleRequest> rows{{held, QStringLiteral("Held up"), 2, 0, 300},
                                              {other, QStringLiteral("Goes on"), 2, 0, 300}};
        ahead.begin();
        ahead.submit(rows);
        QVERIFY(entered.tryAcquire(1, 10000));
        QElapsedTimer timer;
        timer.start();
        QImage img(300, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            QVERIFY(!ahead.draw(p, held, 2, 0, rows[0].text, {Qt::black, {}, false, false, RenderTarget::Screen}));
        }
        ahead.finish();
        QVERIFY2(timer.elapsed() < TextEngineTestAccess::SettleBoundMs * 3, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(ahead.faces().hasFailed(held.id));
        QVERIFY(drawsAlike(plain, ahead, rows[1], QSize(300, 40), 2));

        // A new session meanwhile, then the helper goes on and ends: its
        // face is closed on its own thread and nothing of it is taken in.
        ahead.prepare({{other, QStringLiteral("Next paint"), 2, 0, 300}});
        release.release();
        QTRY_COMPARE(ahead.faces().openCount(), 1);
        QVERIFY(drawsAlike(plain, ahead, rows[1], QSize(300, 40), 2));
    }

    // A canvas gathers what it would draw where it would draw it: the
    // gathering renders the rows' glyphs, and drawing right after renders
    // nothing more, clipped cells included. The shared engine holds glyphs
    // from the tests before, so the rows are at a size no other test draws
    // in it.
    void canvasGathersWhatItDraws_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("px");
        // Sizes no other test draws at (on the device: 19, 35, 34).
        QTest::newRow("ratio 1") << 1.0 << 19;
        QTest::newRow("ratio 1.5") << 1.5 << 23;
        QTest::newRow("ratio 2") << 2.0 << 17;
    }
    void canvasGathersWhatItDraws()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, px);
        TextEngine &engine = FontSystem::instance().engine();
        const auto restoreThreads = qScopeGuard([&engine, was = TextEngineTestAccess::threads(engine)] { TextEngineTestAccess::setThreads(engine, was); });
        TextEngineTestAccess::setThreads(engine, 4);
        // A face open already (from the row before) whose row lacks only a
        // few glyphs is left to the paint on purpose: the rows kept show a
        // dozen distinct glyphs or more.
        QStringList families;
        for (const QString &family : FontSystem::instance().installedFamilies()) {
            const std::optional<SampleFace> face = FontSystem::instance().textFace(sample(family, px), 96);
            const std::optional<TextEngine::Run> run =
                face ? engine.layout(*face, family + QStringLiteral(" the quick brown fox")) : std::nullopt;
            QSet<std::uint32_t> distinct;
            for (const PlacedGlyph &g : run ? run->glyphs : std::vector<PlacedGlyph>{})
                distinct.insert(g.glyph);
            if (distinct.size() >= 12)
                families << family;
        }
        QVERIFY(families.size() > 10);
        Canvas canvas(96);
        const QSize logical(300, 30 * int(families.size()));
        QImage img((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
        img.setDevicePixelRatio(ratio);
        auto rows = [&] {
            for (qsizetype i = 0; i < families.size(); ++i) {
                canvas.setFont(sample(families.at(i), px));
                const QRect cell(10, 30 * int(i), 150, 30);
                canvas.textRect(cell, cell.x() + 2, cell.y() + 2, families.at(i) + QStringLiteral(" the quick brown fox"));
            }
        };
        const std::size_t before = TextEngineTestAccess::glyphBytes(engine);
        canvas.beginGathering(QRect(QPoint(0, 0), logical), logical.width(), ratio);
        rows();
        canvas.endGathering();
        const std::size_t rendered = TextEngineTestAccess::glyphBytes(engine);
        // Every family's row holds a dozen glyphs or more.
        QVERIFY2(rendered > before + std::size_t(families.size()) * 12 * 64,
                 qPrintable(QStringLiteral("%1 glyph bytes rendered ahead").arg(qint64(rendered) - qint64(before))));
        const int here = TextEngineTestAccess::rendersHere(engine);
        QPainter p(&img);
        canvas.begin(&p, QRect(QPoint(0, 0), logical));
        rows();
        canvas.end();
        QCOMPARE(TextEngineTestAccess::rendersHere(engine), here);
        QCOMPARE(TextEngineTestAccess::glyphBytes(engine), rendered);
    }

    // On a device whose pixel ratio is not 1 each glyph drawn is FreeType's
    // rendering at the device's pixel size, put on the device's pixels as it
    // is (not a mask of the logical size scaled up): the line's origin on
    // the device pixel nearest its logical place.
    void deviceGlyphsAreFreeTypesAtTheDeviceSize_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("regular, 2") << "DejaVu Sans" << false << 2.0;
        QTest::newRow("own italic face, 2") << "DejaVu Serif" << true << 2.0;
        QTest::newRow("no antialiasing, 2") << "Liberation Mono" << false << 2.0;
        QTest::newRow("slight hinting, 2") << "Liberation Sans" << false << 2.0;
        QTest::newRow("regular, 3") << "DejaVu Sans" << false << 3.0;
        QTest::newRow("regular, 1.5") << "DejaVu Sans" << false << 1.5;
        QTest::newRow("slight hinting, 1.25") << "Liberation Sans" << false << 1.25;
    }
    void deviceGlyphsAreFreeTypesAtTheDeviceSize()
    {
        QFETCH(QString, family);
        QFETCH(bool, italic);
        QFETCH(qreal, ratio);
        FontSystem &fs = FontSystem::instance();
        for (int px : {13, 40}) {
            const int devicePx = qRound(px * ratio);
            const FontconfigAdvice advice = fontconfigAdvice(family, false, italic, devicePx);
            const std::optional<SampleFace> face = fs.textFace(sample(family, px, false, italic), 96);
            QVERIFY(face);
            QCOMPARE(QByteArray(face->file), advice.file);
            for (char32_t c : {U'R', U'g', U'&'}) {
                const Reference ref = freeTypeRendering(advice, c, devicePx, {});
                QVERIFY(!ref.mask.isNull());
                const QSize logical(px * 3, px * 3);
                QImage img((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
                img.setDevicePixelRatio(ratio);
                img.fill(Qt::white);
                {
                    QPainter p(&img);
                    fs.engine().draw(p, *face, 5, 3, QString(QChar(char16_t(c))), Black);
                }
                const QPoint at(qRound(5 * ratio) + ref.left, qRound((3 + face->ascent) * ratio) - ref.top);
                const QRect mask(at, ref.mask.size());
                int wrong = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) {
                        const int want = mask.contains(x, y) ? 255 - ref.mask.constScanLine(y - at.y())[x - at.x()] : 255;
                        wrong += std::abs(qGray(img.pixel(x, y)) - want) > 1;
                    }
                QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 at %2 px on ratio %3: %4 pixels are not FreeType's "
                                                               "%5x%6 mask at (%7, %8)")
                                                    .arg(QChar(char16_t(c))).arg(px).arg(ratio).arg(wrong)
                                                    .arg(ref.mask.width()).arg(ref.mask.height()).arg(at.x()).arg(at.y())));
            }
        }
    }

    // A row drawn through the canvas on a device of any pixel ratio is as
    // sharp as at ratio 1: along scan lines, an edge between paper and ink
    // passes through as few in-between shades (a sample scaled up from its
    // logical size takes two or three times as many).
    void rowsAsSharpAtEveryRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal r : {1.25, 1.5, 2.0, 3.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void rowsAsSharpAtEveryRatio()
    {
        QFETCH(qreal, ratio);
        const auto inBetweenPerEdge = [](qreal r) {
            const QRect row(0, 0, 420, 40);
            QImage img((QSizeF(row.size()) * r).toSize(), QImage::Format_RGB32);
            img.setDevicePixelRatio(r);
            img.fill(Qt::white);
            Canvas canvas(96);
            FontSpec f = sample(QStringLiteral("DejaVu Sans"), 16);
            f.color = Qt::black;
            canvas.setFont(f);
            canvas.setBrushColor(Qt::white);
            QPainter p(&img);
            canvas.begin(&p, row);
            canvas.textRect(row, 4, 6, QStringLiteral("Handgloves Quartz WAVE 0123 !?"));
            canvas.end();
            p.end();
            // Runs of shades between paper and ink, and the edges crossed
            // with none.
            qint64 between = 0, edges = 0;
            for (int y = 0; y < img.height(); ++y) {
                int last = 0;   // 0 paper, 1 ink, 2 in between
                for (int x = 0; x < img.width(); ++x) {
                    const int g = qGray(img.pixel(x, y));
                    const int kind = g >= 250 ? 0 : g <= 5 ? 1 : 2;
                    if (kind == 2) {
                        ++between;
                        if (last != 2)
                            ++edges;
                    } else if (last != 2 && kind != last) {
                        ++edges;
                    }
                    last = kind;
                }
            }
            return edges ? double(between) / double(edges) : 0.0;
        };
        const double atOne = inBetweenPerEdge(1), atRatio = inBetweenPerEdge(ratio);
        QVERIFY(atOne > 0.5);
        QVERIFY2(atRatio <= atOne * 1.25,
                 qPrintable(QStringLiteral("%1 in-between pixels an edge at ratio %2, %3 at 1").arg(atRatio).arg(ratio).arg(atOne)));
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestTextEngine t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_textengine.moc"
