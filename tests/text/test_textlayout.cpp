// How the engine lays a sample out: in every script and direction as
// Unicode lays it out (Qt's own layout of the same text in the same face is
// the reference), and cut to its cell after the layout, at a cluster's end.
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "text/FontSpec.h"
#include "text/FontSystem.h"
#include "text/TextEngine.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString Fonts = QStringLiteral("/usr/share/fonts/truetype/");

struct Glyph {
    quint32 id = 0;
    double x = 0, y = 0;   // from the text's left end, down from the baseline
};

QString show(const std::vector<Glyph> &glyphs)
{
    QStringList s;
    for (const Glyph &g : glyphs)
        s << QStringLiteral("%1@%2,%3").arg(g.id).arg(g.x, 0, 'f', 1).arg(g.y, 0, 'f', 1);
    return s.join(u' ');
}

// The face in a file at px pixels, as the engine opens it.
SampleFace faceOf(const QByteArray &file, int px)
{
    SampleFace face;
    // Far from the catalogue's face numbers: the engine keys its faces on it.
    face.id = 1000000 + int(qHash(file) % 1000);
    face.file = file.constData();
    face.px = px;
    face.ascent = px;
    face.descent = px / 4;
    return face;
}

std::vector<Glyph> engineLayout(TextEngine &engine, const SampleFace &face, const QString &text)
{
    std::vector<Glyph> glyphs;
    if (const std::optional<TextEngine::Run> run = engine.layout(face, text))
        for (const TextEngine::Placed &p : run->glyphs)
            glyphs.push_back({p.glyph, double(p.x), double(p.y)});
    return glyphs;
}

// Qt's layout of the text in the face of the file alone (no fallback), in
// design metrics as the engine lays out, the text's left end at x = 0.
// Empty, and `family` empty, when Qt cannot load the file.
std::vector<Glyph> qtLayout(const QString &file, int px, const QString &text, QString &family)
{
    static QHash<QString, QString> loaded;
    if (!loaded.contains(file))
        loaded.insert(file, QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file)).value(0));
    family = loaded.value(file);
    QFont font(family);
    font.setPixelSize(px);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    std::vector<Glyph> glyphs;
    if (!line.isValid())
        return glyphs;
    const double left = line.naturalTextRect().left(), baseline = line.y() + line.ascent();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (run.rawFont().familyName() != family)
            family = QStringLiteral("fallback to ") + run.rawFont().familyName();
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < ids.size(); ++i)
            glyphs.push_back({ids[i], at[i].x() - left, at[i].y() - baseline});
    }
    return glyphs;
}

// Ink darker than mid grey.
bool inked(QRgb p)
{
    return qGray(p) < 128;
}

int inkedColumns(const QImage &img, int from, int to)
{
    int n = 0;
    for (int x = std::max(from, 0); x < std::min(to, img.width()); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (inked(img.pixel(x, y))) {
                ++n;
                break;
            }
    return n;
}


FontSpec sampleFont(const QString &family, int px)
{
    FontSpec s = FontSpec::sample(family, 12, 0, FontStyle{});
    s.pixelHeight = px;
    return s;
}

bool blank(QRgb p)
{
    return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
}

// Whether every pixel of `area` in `img` lies within what `ref` has in the
// pixels beside it, one to the left and one to the right: the same drawing
// to a pixel of rounding.
QString sameToAPixel(const QImage &img, const QImage &ref, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            bool near = false;
            for (int dx = -1; dx <= 1 && !near; ++dx) {
                if (x + dx < 0 || x + dx >= ref.width())
                    continue;
                const QRgb r = ref.pixel(x + dx, y);
                near = std::abs(qRed(p) - qRed(r)) <= 40 && std::abs(qGreen(p) - qGreen(r)) <= 40
                    && std::abs(qBlue(p) - qBlue(r)) <= 40;
            }
            if (!near)
                return QStringLiteral("differs at (%1, %2)").arg(x).arg(y);
        }
    return {};
}

bool inkedBetween(const QImage &img, int from, int to)
{
    for (int x = from; x < to; ++x)
        for (int y = 0; y < img.height(); ++y)
            if (!blank(img.pixel(x, y)))
                return true;
    return false;
}

} // namespace

class TestTextLayout : public QObject {
    Q_OBJECT
private slots:
    // Each text laid out by the engine holds the glyphs Qt's layout of it
    // holds in the same face, each where Qt puts it (to a pixel), in visual
    // order: words of either direction in order, digits left to right,
    // Arabic letters joined, conjuncts, marks and emoji sequences formed.
    void layoutIsUnicodes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        // Qt sizes a colour bitmap strike by its height, the engine (as
        // FreeType does) by its ppem: 128 and 109 in Noto Color Emoji.
        QTest::addColumn<double>("qtScale");
        const QString dejaVu = Fonts + QStringLiteral("dejavu/DejaVuSans.ttf");
        const QString noto = Fonts + QStringLiteral("noto/");
        QTest::newRow("Latin, Hebrew and digits") << dejaVu << QStringLiteral("abc אבג 123 def") << 1.0;
        QTest::newRow("Hebrew with digits") << dejaVu << QStringLiteral("שלום 2024 עולם") << 1.0;
        QTest::newRow("Hebrew with Latin inside") << dejaVu << QStringLiteral("שלום (abc) עולם!") << 1.0;
        QTest::newRow("Latin and Arabic") << dejaVu << QStringLiteral("abc سلام") << 1.0;
        QTest::newRow("Arabic joined") << dejaVu << QStringLiteral("بسم الله الرحمن") << 1.0;
        QTest::newRow("Arabic, Hebrew and digits") << dejaVu << QStringLiteral("سلام שלום 42") << 1.0;
        QTest::newRow("Devanagari conjunct") << noto + QStringLiteral("NotoSansDevanagari-Regular.ttf")
                                             << QStringLiteral("क्षत्रिय हिन्दी") << 1.0;
        QTest::newRow("Thai") << noto + QStringLiteral("NotoSansThai-Regular.ttf") << QStringLiteral("ภาษาไทย น้ำ") << 1.0;
        QTest::newRow("combining marks") << dejaVu << QStringLiteral("e\u0301a\u0308o\u0323\u0302") << 1.0;
        QTest::newRow("Greek after Latin") << dejaVu << QStringLiteral("abc αβγ") << 1.0;
        QTest::newRow("ZWJ emoji sequence") << noto + QStringLiteral("NotoColorEmoji.ttf")
                                            << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD") << 128.0 / 109.0;
        QTest::newRow("empty") << dejaVu << QString() << 1.0;
        QTest::newRow("one character") << dejaVu << QStringLiteral("א") << 1.0;
    }
    void layoutIsUnicodes()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(double, qtScale);
        QVERIFY2(QFile::exists(file), qPrintable(file + QStringLiteral(" is not installed")));
        constexpr int Px = 40;
        TextEngine engine;
        const QByteArray path = QFile::encodeName(file);
        const SampleFace face = faceOf(path, Px);
        const std::vector<Glyph> ours = engineLayout(engine, face, text);
        QString family;
        const std::vector<Glyph> qt = qtLayout(file, Px, text, family);
        QVERIFY2(!family.isEmpty() && !family.startsWith(QStringLiteral("fallback")), qPrintable(family));
        const QString both = QStringLiteral("\nengine: %1\nQt:     %2").arg(show(ours), show(qt));
        QVERIFY2(ours.size() == qt.size(), qPrintable(both));
        // Qt lists each run's glyphs in logical order; where they go is the
        // same. Each of the engine's glyphs is one of Qt's, where Qt puts it.
        std::vector<bool> matched(qt.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const Glyph &g = ours[i];
            std::size_t j = 0;
            while (j < qt.size()
                   && (matched[j] || qt[j].id != g.id || std::abs(qt[j].x * qtScale - g.x) > 1
                       || std::abs(qt[j].y * qtScale - g.y) > 1))
                ++j;
            QVERIFY2(j < qt.size(), qPrintable(QStringLiteral("glyph %1 is not Qt's").arg(i) + both));
            matched[j] = true;
        }
        // And the engine's are in visual order, left to right.
        const std::optional<TextEngine::Run> run = engine.layout(face, text);
        QVERIFY(run);
        for (std::size_t i = 1; i < run->glyphs.size(); ++i)
            if (run->glyphs[i].advance > 0 && run->glyphs[i - 1].advance > 0)
                QVERIFY2(run->glyphs[i].x >= run->glyphs[i - 1].x, qPrintable(both));
        // Measured as laid out.
        const std::optional<int> width = engine.width(face, text);
        QVERIFY(width);
        QCOMPARE(*width, text.isEmpty() ? 0 : engine.layout(face, text)->width);
    }

    // A text far longer than its cell is laid out whole as far as it can
    // reach the cell, then clipped at the cell's edge: the cell shows what
    // the whole text laid out shows there, ink up to the edge, no cluster
    // cut short (a cut emoji sequence would show a glyph of its own). A
    // right-to-left paragraph shows its start, at the cell's right.
    void cutAtTheCellEdge_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("px");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        const QString dejaVu = QStringLiteral("DejaVu Sans");
        QTest::newRow("ZWJ emoji sequences") << QStringLiteral("Noto Color Emoji") << 24
                                             << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(30)
                                             << false;
        QTest::newRow("letters with many marks") << dejaVu << 20
                                                 << QStringLiteral("a\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030A").repeated(60)
                                                 << false;
        QTest::newRow("long Hebrew text") << dejaVu << 20 << QStringLiteral("שלום עולם ").repeated(60) << true;
        QTest::newRow("long Arabic text") << dejaVu << 20 << QStringLiteral("مرحبا بالعالم ").repeated(60) << true;
        QTest::newRow("Hebrew with digits") << dejaVu << 20 << QStringLiteral("שנת 2024 ").repeated(60) << true;
    }
    void cutAtTheCellEdge()
    {
        QFETCH(QString, family);
        QFETCH(int, px);
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        FontSystem &fs = FontSystem::instance();
        if (!fs.installedFamilies().contains(family)) {
            const QString emoji = Fonts + QStringLiteral("noto/NotoColorEmoji.ttf");
            QVERIFY2(fs.openFontFile(emoji).contains(family), qPrintable(family));
        }
        const FontSpec font = sampleFont(family, px);
        const std::optional<SampleFace> face = fs.textFace(font, 96);
        QVERIFY(face);
        const QRect cell(40, 0, 100, face->ascent + face->descent);
        QImage img(cell.right() + 41, cell.height(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            Canvas canvas(96);
            canvas.setFont(font);
            canvas.setBrushColor(Qt::white);
            QPainter p(&img);
            canvas.begin(&p, img.rect());
            canvas.textRect(cell, cell.x(), 0, text);
            canvas.end();
        }
        // The whole text, its start at the cell's left or right edge.
        QImage ref(img.size(), QImage::Format_RGB32);
        ref.fill(Qt::white);
        {
            const std::optional<TextEngine::Run> whole = fs.engine().layout(*face, text);
            QVERIFY(whole && whole->rightToLeft == rightToLeft && whole->width > cell.width() * 5);
            QPainter p(&ref);
            const int x = rightToLeft ? cell.x() + cell.width() - whole->width : cell.x();
            fs.engine().draw(p, *face, x, 0, text, {Qt::black, QColor(), false, false, RenderTarget::Screen});
        }
        const QString differs = sameToAPixel(img, ref, cell);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        QVERIFY(inkedBetween(img, cell.x(), cell.x() + px / 2));
        QVERIFY(inkedBetween(img, cell.x() + cell.width() - px / 2, cell.x() + cell.width()));
        QVERIFY(!inkedBetween(img, 0, cell.x()) && !inkedBetween(img, cell.x() + cell.width(), img.width()));
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestTextLayout t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_textlayout.moc"
