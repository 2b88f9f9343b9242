// Broken font files installed beside good ones: every view that draws or
// measures a font meets each of them, and nothing crashes or hangs.
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "app/MainFormSettings.h"
#include "settings/RegistryHive.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"
#include "settings/Settings.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"
#include "platform/Canvas.h"
#include "platform/PaintBox.h"
#include "charmap/CharMapBox.h"
#include "text/TextEngine.h"
#include "printing/FontPrinting.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir *fontDir()
{
    static QTemporaryDir dir;
    return &dir;
}

// Makes the damaged fonts and points fontconfig at them; false on failure.
bool installBrokenFonts()
{
    const QString script = qEnvironmentVariable("QUORVEL_SOURCE_DIR") + "/tests/fixtures/make-broken-fonts.py";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, fontDir()->path()});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(fontDir()->filePath(QStringLiteral("fonts.conf"))));
    return true;
}

QString fontFile(const QString &name)
{
    return fontDir()->filePath(QStringLiteral("fonts/") + name);
}

// Rows of the image with any pixel darker than the background.
int inkedRows(const QImage &img, int fromRow = 0)
{
    int rows = 0;
    for (int y = fromRow; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
    return rows;
}

// The characters whose glyphs FreeType itself fails to load or render in
// the damaged glyf font (see its README: glyphs 178 and 53).
QString failingCharacters(const QString &file)
{
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    QString out;
    if (FT_New_Face(lib, QFile::encodeName(file).constData(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, 40);
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph; c = FT_Get_Next_Char(face, c, &glyph))
            if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0
                || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                const char32_t code = char32_t(c);
                out += QString::fromUcs4(&code, 1);
            }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

} // namespace

class TestBrokenFonts : public QObject {
    Q_OBJECT
private slots:
    void theyAreListed()
    {
        const QStringList families = FontSystem::instance().installedFamilies();
        // fontconfig refuses some damage outright; what it lists, we meet.
        QVERIFY2(families.filter(QStringLiteral("Broken")).size() >= 5, qPrintable(families.join(", ")));
    }

    // The family whose glyphs crashed Qt's own engine sorts first, so it is
    // the current font from the start: the window paints every view in it.
    void damagedGlyfFirstAtStart()
    {
        MainFormFixture f;
        QCOMPARE(f->AllFontsBox->itemText(0), QStringLiteral("Broken B20 Tglyf"));
        f->SampleTextEdit->setText(failingCharacters(fontFile("damaged-glyf.ttf")) + "Hg");
        const QImage window = f.form->grab().toImage();
        QVERIFY(inkedRows(f->FontPaintBox->grab().toImage()) > 10);
        QVERIFY(!window.isNull());
    }

    // The glyphs FreeType fails on are hollow boxes, the others draw as
    // FreeType renders them.
    void damagedGlyphsAreBoxes()
    {
        const QString failing = failingCharacters(fontFile("damaged-glyf.ttf"));
        QVERIFY2(!failing.isEmpty(), "FreeType no longer fails on the damaged glyphs");
        FontSystem &fs = FontSystem::instance();
        FontSpec request;
        request.family = QStringLiteral("Broken B20 Tglyf");
        request.pixelHeight = 40;
        request.isSample = true;
        const std::optional<SampleFace> face = fs.textFace(request, 96);
        QVERIFY(face);
        TextEngine &engine = fs.engine();
        const std::optional<TextEngine::Run> run = engine.layout(*face, failing + u'H');
        QVERIFY(run && run->glyphs.size() == size_t(failing.size()) + 1);
        for (size_t i = 0; i + 1 < run->glyphs.size(); ++i)
            QVERIFY(engine.glyph(*face, run->glyphs[i].glyph, RenderTarget::Screen).failed);
        QVERIFY(!engine.glyph(*face, run->glyphs.back().glyph, RenderTarget::Screen).failed);

        // A box is a hollow outline: ink on its edges, none in its middle.
        QImage img(200, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const TextEngine::Paint paint{Qt::black, Qt::white, false, false, RenderTarget::Screen};
        QVERIFY(engine.draw(p, *face, 10, 10, failing.left(1), paint));
        p.end();
        const int baseline = 10 + face->ascent;
        const int advance = run->glyphs[0].advance;
        QCOMPARE(qGray(img.pixel(10 + advance / 2, baseline - 1)), 0);
        QCOMPARE(qGray(img.pixel(10 + advance / 2, baseline - face->ascent / 3)), 255);
    }

    void everyViewDrawsThem_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("bold");
        QTest::newRow("12 pt") << "12" << false;
        QTest::newRow("1 pt bold") << "1" << true;
        QTest::newRow("400 pt") << "400" << false;
    }
    void everyViewDrawsThem()
    {
        QFETCH(QString, size);
        QFETCH(bool, bold);
        MainFormFixture f;
        f->SampleTextEdit->setText(QStringLiteral("Hamburgefonstiv \u00e9\u0416"));
        f->SampleSizeBox->setEditText(size);
        if (bold)
            f->BoldItem->trigger();
        for (int row = 0; row < f->AllFontsBox->count(); ++row) {
            f->AllFontsBox->setItemIndex(row);
            f->AllFontsBox->setTopIndex(row);
            f->AllFontsBoxClick();                      // the sample pane and the map
            f->AllFontsBox->repaintNow();
            QTest::mousePress(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(30, 30));   // magnifier
            QTest::mouseMove(f->CharsPaintBox, QPoint(200, 60));
            QTest::mouseRelease(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(200, 60));
            QVERIFY(f->AllFontsBox->rowHeight(row) > 0);
            QVERIFY(f->CharsPaintBox->width() > 0);
        }
    }

    // A font file that shrinks to nothing or is rewritten with other bytes
    // while it is shown (installed over with cp): the next repaint draws the
    // family's name in the interface font, and the program goes on.
    void fileChangesWhileShown_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("truncate");
        QTest::newRow("truncated to zero") << "Broken Changing" << true;
        QTest::newRow("rewritten with other bytes") << "Broken Rewritten" << false;
    }
    void fileChangesWhileShown()
    {
        QFETCH(QString, family);
        QFETCH(bool, truncate);
        MainFormFixture f;
        const int row = f->AllFontsBox->items().indexOf(family);
        QVERIFY(row >= 0);
        f->SampleTextEdit->setText(QStringLiteral("Hamburg"));
        f->AllFontsBox->setItemIndex(row);
        f->AllFontsBox->setTopIndex(row);
        f->AllFontsBoxClick();
        // At 32 points the sample is far taller than the interface font.
        const int interfaceLine = f->FontPaintBox->canvas().dpiY() * 8 / 72 + 6;
        QVERIFY(inkedRows(f->FontPaintBox->grab().toImage(), interfaceLine) > 5);

        QFile file(fontFile(family.toLower().replace(u' ', u'-') + ".ttf"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(file.resize(0));
        if (!truncate) {
            QByteArray junk(size, '\0');
            for (qint64 i = 0; i < size; ++i)
                junk[i] = char((i * 7919) >> 3);
            QCOMPARE(file.write(junk), size);
        }
        file.close();

        f->AllFontsBox->repaintNow();
        f->AllFontsBoxClick();
        const QImage pane = f->FontPaintBox->grab().toImage();
        QVERIFY(inkedRows(pane) > 2);                       // the name
        QCOMPARE(inkedRows(pane, interfaceLine), 0);         // and nothing larger
        // A sample text of one character shows the name as well, in the
        // row and the pane: the box is the map's and the magnifier's.
        const QRect rowRect = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(row, 0));
        const QImage rowImage = f->AllFontsBox->viewport()->grab(rowRect).toImage();
        f->SampleTextEdit->setText(QStringLiteral("W"));
        f->AllFontsBox->repaintNow();
        f->AllFontsBoxClick();
        QCOMPARE(f->FontPaintBox->grab().toImage(), pane);
        QCOMPARE(f->AllFontsBox->viewport()->grab(rowRect).toImage(), rowImage);
        Canvas &map = f->CharsPaintBox->canvas();
        QCOMPARE(map.font().family, family);
        const int box = std::max(2, FontSystem::pixelSize(map.font(), map.dpiY()) / 2);
        QCOMPARE(map.textWidth(QStringLiteral("W")), box);
        Canvas &paneCanvas = f->FontPaintBox->canvas();
        QCOMPARE(paneCanvas.font().family, family);
        QVERIFY(paneCanvas.textWidth(QStringLiteral("W")) > box * 3);
        QTest::mousePress(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseRelease(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(f->AllFontsBox->rowHeight(row) > 0);
    }

    // A family name of hundreds or thousands of characters is shown cut in
    // the status bar: the window keeps the width it has, stores that width
    // at the exit, and the panel's tooltip and accessible name hold the
    // whole name.
    void longFamilyNameLeavesWindow_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("300 characters") << 300;
        QTest::newRow("8,000 characters") << 8000;
    }
    void longFamilyNameLeavesWindow()
    {
        QFETCH(int, length);
        MainFormFixture f;
        const QStringList items = f->AllFontsBox->items();
        const auto found = std::find_if(items.cbegin(), items.cend(), [&](const QString &s) {
            return s.size() == length && s.startsWith(QStringLiteral("Broken Long"));
        });
        QVERIFY(found != items.cend());
        const QString family = *found;
        const QRect bounds = f->geometry();
        const auto widthToStore = [&] {
            for (const auto &[name, value] : Settings::values(MainFormSettings(f.form.get())))
                if (name == QStringLiteral("Window Width"))
                    return value;
            return QString();
        };
        const QString width = widthToStore();
        QVERIFY(!width.isEmpty());

        f->AllFontsBox->setFocus();
        f->AllFontsBox->setItemIndex(int(found - items.cbegin()));
        f->AllFontsBoxClick();
        QCoreApplication::processEvents();
        f->layout()->activate();   // a grown minimum would widen the window now
        QCOMPARE(f->geometry(), bounds);
        QVERIFY(f->minimumSizeHint().width() <= bounds.width());
        QVERIFY(f->minimumSize().width() <= bounds.width());
        QVERIFY(f->StatusPanel1->geometry().right() < bounds.width());

        QCOMPARE(f->StatusPanel1->text(), family);
        QCOMPARE(f->StatusPanel1->toolTip(), family);
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(f->StatusPanel1);
        QVERIFY(panel);
        QCOMPARE(panel->text(QAccessible::Name), family);
        const QString shown = f->StatusPanel1->shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(family.startsWith(shown.chopped(1)));
        QVERIFY(f->StatusPanel1->fontMetrics().horizontalAdvance(shown) <= f->StatusPanel1->width());

        QCOMPARE(widthToStore(), width);
        f.form.reset();
        RegistryHive store;
        QCOMPARE(SettingsFile(SettingsPath::defaultPath()).load(store), SettingsFile::LoadResult::Loaded);
        const auto stored = store.value(Settings::SectionKey, QStringLiteral("Window Width"));
        QVERIFY(stored);
        QCOMPARE(QString::fromUtf8(stored->data.chopped(1)), width);
    }

    // Rows thousands of pixels tall, far taller than the view: the keys
    // still move the caret row by row, and the caret row comes into view.
    void absurdLineMetricsRowsPage()
    {
        MainFormFixture f;
        const int row = int(f->AllFontsBox->items().indexOf(QStringLiteral("Broken Tall Metrics")));
        QVERIFY(row > 0 && row + 1 < f->AllFontsBox->count());
        QVERIFY2(f->AllFontsBox->rowHeight(row) > f->AllFontsBox->viewport()->height(),
                 qPrintable(QString::number(f->AllFontsBox->rowHeight(row))));
        f->AllFontsBox->setFocus();
        f->AllFontsBox->setItemIndex(row - 1);
        for (const auto &[key, to] : {std::pair{Qt::Key_PageDown, row}, {Qt::Key_PageDown, row + 1},
                                      {Qt::Key_PageUp, row}, {Qt::Key_PageUp, row - 1},
                                      {Qt::Key_Down, row}, {Qt::Key_Down, row + 1}, {Qt::Key_Up, row}}) {
            QTest::keyClick(f->AllFontsBox, key);
            QCOMPARE(f->AllFontsBox->itemIndex(), to);
            const auto [first, last] = f->AllFontsBox->rowsInView();
            QVERIFY(first <= to && to <= last);
        }
    }

    void theyPrint()
    {
        MainFormFixture f;
        FontPrinting printing;
        const QString pdf = fontDir()->filePath(QStringLiteral("catalog.pdf"));
        printing.printDialog = [&](QPrinter &printer) -> std::optional<int> {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return 1;
        };
        FontPrintout::Input input;
        input.entries = f->AllFontsBox->items();
        input.charsetCaption = QStringLiteral("Default");
        input.sampleSize = 12;
        input.sampleText = QStringLiteral("Sample");
        printing.printFonts(input);
        QVERIFY(QFile(pdf).size() > 1000);
    }
};

int main(int argc, char **argv)
{
    if (!installBrokenFonts())
        return 1;
    Application app(argc, argv);
    TestBrokenFonts t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_brokenfonts.moc"
