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
#include "text/TextEngineTesting.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

    // A shown font's file replaced by something that is not a font file and
    // must not be opened as one: the next repaint draws the family's name in
    // the interface font at once, with no wait on a helper, and the program
    // goes on. The growing file grows while the views paint.
    void fileReplacedWhileShown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "Fifo";
        QTest::newRow("folder") << "Folder";
        QTest::newRow("device through a link") << "Device";
        QTest::newRow("socket") << "Socket";
        QTest::newRow("file that keeps growing") << "Growing";
    }
    void fileReplacedWhileShown()
    {
        QFETCH(QString, kind);
        MainFormFixture f;
        const QString family = QStringLiteral("Broken Swapped ") + kind;
        const int row = f->AllFontsBox->items().indexOf(family);
        QVERIFY(row >= 0);
        f->SampleTextEdit->setText(QStringLiteral("Hamburg"));
        f->AllFontsBox->setItemIndex(row);
        f->AllFontsBox->setTopIndex(row);
        f->AllFontsBoxClick();
        const int interfaceLine = f->FontPaintBox->canvas().dpiY() * 8 / 72 + 6;
        QVERIFY(inkedRows(f->FontPaintBox->grab().toImage(), interfaceLine) > 5);

        const QByteArray path = QFile::encodeName(fontFile(family.toLower().replace(u' ', u'-') + ".ttf"));
        QVERIFY(::unlink(path.constData()) == 0);
        std::atomic<bool> growing = kind == QLatin1String("Growing");
        std::thread grower;
        int socketFd = -1;
        const auto cleanUp = qScopeGuard([&] {
            growing = false;
            if (grower.joinable())
                grower.join();
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (kind == QLatin1String("Fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        } else if (kind == QLatin1String("Folder")) {
            QVERIFY(::mkdir(path.constData(), 0700) == 0);
        } else if (kind == QLatin1String("Device")) {
            QVERIFY(::symlink("/dev/zero", path.constData()) == 0);
        } else if (kind == QLatin1String("Socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
            QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        } else {
            QFile grown(QString::fromLocal8Bit(path));
            QVERIFY(grown.open(QIODevice::WriteOnly));
            grown.close();
            grower = std::thread([&growing, path] {
                QFile out(QString::fromLocal8Bit(path));
                if (!out.open(QIODevice::Append))
                    return;
                const QByteArray zeros(1 << 16, '\0');
                while (growing) {
                    out.write(zeros);
                    out.flush();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }

        QElapsedTimer timer;
        timer.start();
        f->AllFontsBox->repaintNow();
        f->AllFontsBoxClick();
        const QImage pane = f->FontPaintBox->grab().toImage();
        QTest::mousePress(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseRelease(f->CharsPaintBox, Qt::LeftButton, {}, QPoint(30, 30));
        // Refused at once, not given up after the wait for a helper.
        QVERIFY2(timer.elapsed() < TextEngineTestAccess::SettleBoundMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(inkedRows(pane) > 2);                       // the name
        QCOMPARE(inkedRows(pane, interfaceLine), 0);         // and nothing larger
        QVERIFY(f->AllFontsBox->rowHeight(row) > 0);
    }

    // The program itself, its one font the one with the 8,000-character
    // name, at 2048 in the list, the pane, the map and the magnifier: its
    // first paint keeps within the memory of a paint, not the gigabytes of
    // every glyph of the name and of all the map's cells. The bound is the
    // paint's 64 MB over the process's own (some 60 MB; more under the
    // sanitizers), with room to spare.
    void longNameAtLargestSizeKeepsMemory()
    {
        const QString binary = qEnvironmentVariable("QUORVEL_BINARY");
        if (binary.isEmpty())
            QSKIP("QUORVEL_BINARY is not set");
        QTemporaryDir run;
        QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("fonts"))));
        QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("config/Ostrakane"))));
        QVERIFY(QFile::copy(fontFile(QStringLiteral("broken-longer-name.ttf")),
                            run.filePath(QStringLiteral("fonts/long.ttf"))));
        QFile conf(run.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("<?xml version=\"1.0\"?><fontconfig><dir>" + QFile::encodeName(run.filePath(QStringLiteral("fonts")))
                   + "</dir><cachedir>" + QFile::encodeName(run.filePath(QStringLiteral("cache")))
                   + "</cachedir></fontconfig>\n");
        conf.close();
        QFile reg(run.filePath(QStringLiteral("config/Ostrakane/Quorvel.reg")));
        QVERIFY(reg.open(QIODevice::WriteOnly));
        reg.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel]\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Ostrakane\\Quorvel\\Settings]\n"
                  "\"Window Left\"=\"0\"\n\"Window Top\"=\"0\"\n\"Window Width\"=\"1000\"\n\"Window Height\"=\"700\"\n"
                  "\"Sample Size\"=\"2048\"\n\"FSFontSample\"=\"2048\"\n\"FSCharMap\"=\"2048\"\n"
                  "\"FSPopupChar\"=\"2048\"\n");
        reg.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QUORVEL_BENCH_EXIT_AFTER_PAINT"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(binary, {});
        QVERIFY(program.waitForFinished(120000));
        const QByteArray out = program.readAllStandardOutput();
        const qsizetype at = out.indexOf("vmhwm_kb=");
        QVERIFY2(at >= 0, out.constData());
        const long peakKb = out.mid(at + 9).trimmed().toLong();
        QVERIFY2(peakKb > 0 && peakKb < 512 * 1024, out.constData());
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
