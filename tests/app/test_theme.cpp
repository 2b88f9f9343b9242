// Text on surfaces that follow the theme: readable in a dark palette, and
// pixel for pixel as before in the default light one. The white map and the
// printout are white by design and stay black on white.
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "charmap/CellMetrics.h"
#include "charmap/CharGrid.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/OptionsUnit.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "text/FontSystem.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <vector>

namespace {

const QString Family = QStringLiteral("DejaVu Sans");

// The dark palette of the Fusion style as desktops set it up.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(42, 42, 42), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(92, 170, 255));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    return p;
}

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast in an image against its background, the colour at
// `background`: that of the text's full-coverage pixels.
double textContrast(const QImage &img, QPoint background)
{
    const QRgb bg = img.pixel(background);
    double best = 1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, contrast(img.pixel(x, y), bg));
    return best;
}

struct Probe {
    QString name;
    QImage image;
    QPoint background;   // a pixel of the surface behind the text
};

// Widths that other layout changes may move are cut to what the texts need.
constexpr int ProbeWidth = 320;

QImage grabOf(QWidget *w)
{
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return img.copy(0, 0, std::min(img.width(), ProbeWidth), img.height());
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

    QPalette m_default;

    // Everything that draws text on a theme colour, in the window as it is
    // after start-up with one font chosen, and in the two dialogs.
    std::vector<Probe> probes()
    {
        MainFormFixture f;
        f->resize(900, 600);
        const int row = int(f->AllFontsBox->items().indexOf(Family));
        f->AllFontsBox->setItemIndex(row);
        f->AllFontsBoxClick();
        f->AllFontsBox->setTopIndex(row);
        QCoreApplication::processEvents();

        std::vector<Probe> out;
        out.push_back({"FontPaintBox", grabOf(f->FontPaintBox), {ProbeWidth - 1, f->FontPaintBox->height() - 1}});
        for (QToolButton *b : {f->BoldButton, f->ItalicButton, f->UnderlineButton, f->StrikeoutButton})
            out.push_back({b->objectName(), grabOf(b), {0, 0}});
        const QRect rowRect = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(row, 0));
        out.push_back({"AllFontsBoxRow", grabOf(f->AllFontsBox->viewport()).copy(0, rowRect.y(), ProbeWidth, rowRect.height()), {ProbeWidth - 1, 0}});
        out.push_back({"StatusPanel1", grabOf(f->StatusPanel1), {ProbeWidth - 1, 2}});

        // The magnifier over the "A" cell.
        const QSize c = CellMetrics::measure(f->CharsPaintBox->canvas());
        const QPoint at(c.width() + c.width() / 2, c.height() + c.height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, f->CharsPaintBox->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f->CharsPaintBox, &press);
        out.push_back({"CharLabel", grabOf(f->CharLabel), {0, f->CharLabel->height() - 1}});

        TAboutBox about;
        for (QLabel *l : {about.ProductName, about.Copyright, about.HTMLLabel})
            out.push_back({"About" + l->objectName(), grabOf(l), {l->width() - 1, 0}});
        TOptionsForm options;
        out.push_back({"Options" + options.FSCharMapLabel->objectName(), grabOf(options.FSCharMapLabel),
                       {options.FSCharMapLabel->width() - 1, 0}});
        return out;
    }

public:
    static QString referenceDir()
    {
        return qEnvironmentVariable("QUORVEL_SOURCE_DIR") + "/tests/app/fixtures/light-theme";
    }

    // Stores the pictures of the build at hand as the references.
    bool writeReferences()
    {
        QDir().mkpath(referenceDir());
        bool ok = true;
        for (const Probe &p : probes()) {
            const QString file = referenceDir() + "/" + p.name + ".png";
            if (!p.image.save(file)) {
                qWarning("cannot write %s", qPrintable(file));
                ok = false;
            }
        }
        return ok;
    }

private slots:
    void initTestCase() { m_default = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_default); }

    // The pictures of the default light theme are as stored; after an
    // intended change, scripts/update-theme-references.sh stores new ones.
    void lightThemeUnchanged()
    {
        QStringList changed;
        for (const Probe &p : probes()) {
            const QString file = referenceDir() + "/" + p.name + ".png";
            const QImage reference = QImage(file).convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!reference.isNull(), qPrintable(file));
            if (p.image != reference)
                changed << p.name;
        }
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(", ")));
    }

    void darkThemeReadable()
    {
        QApplication::setPalette(darkPalette());
        QStringList unreadable;
        for (const Probe &p : probes()) {
            const QRgb bg = p.image.pixel(p.background);
            const double c = textContrast(p.image, p.background);
            if (luminance(bg) > 0.05 || c < 4.5)
                unreadable << QStringLiteral("%1 (background %2, contrast %3)")
                                  .arg(p.name, QColor(bg).name()).arg(c, 0, 'f', 2);
        }
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(", ")));
    }

    // A theme that changes while the program runs: the toolbar's pictures
    // are drawn again in its colours, as the texts are.
    void themeChangedWhileRunning()
    {
        MainFormFixture f;
        QApplication::setPalette(darkPalette());
        QCoreApplication::processEvents();
        for (QToolButton *b : {f->BoldButton, f->ItalicButton, f->UnderlineButton, f->StrikeoutButton}) {
            const QImage img = grabOf(b);
            QVERIFY2(textContrast(img, {0, 0}) >= 4.5, qPrintable(b->objectName()));
        }
        QApplication::setPalette(m_default);
        QCoreApplication::processEvents();
        const QImage light = QImage(referenceDir() + "/BoldButton.png").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(grabOf(f->BoldButton), light);
    }

    // The map is white by design, whatever the theme.
    void mapStaysBlackOnWhite()
    {
        QApplication::setPalette(darkPalette());
        MainFormFixture f;
        const QImage img = grabOf(f->CharsPaintBox);
        const QSize c = CellMetrics::measure(f->CharsPaintBox->canvas());
        QCOMPARE(img.pixel(c.width() / 2, c.height() / 2), qRgb(255, 255, 255));   // inside the space cell
        QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(textContrast(img, {c.width() / 2, c.height() / 2}), 21.0);
    }
};

// With --write-references (scripts/update-theme-references.sh) it stores the
// light theme's pictures instead of testing.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    // Qt's own font database as the program starts it.
    FontSystem::instance().keepQtToInterfaceFonts();
    TestTheme t;
    if (argc == 2 && qstrcmp(argv[1], "--write-references") == 0)
        return t.writeReferences() ? 0 : 1;
    return QTest::qExec(&t, argc, argv);
}

#include "test_theme.moc"
