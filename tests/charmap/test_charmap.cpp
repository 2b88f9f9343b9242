// The character map in the real main window: the grid as drawn, the
// magnifier under real mouse events, and the pick into the sample text.
#include "support/TestSupport.h"
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "charmap/CellMetrics.h"
#include "charmap/CharGrid.h"
#include "fontlist/CharsetTable.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "platform/SystemMetrics.h"
#include "text/FontSystem.h"
#include "text/TextEngine.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using TestSupport::refreshes;

namespace {

const QString Family = QStringLiteral("DejaVu Sans");

void send(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, p, b, b);
}
void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
void moveTo(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
// A double-click as the X server delivers it to a Qt widget: the second
// press comes as the double-click event.
void doubleClick(QWidget *w, QPoint p)
{
    press(w, p);
    release(w, p);
    send(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    release(w, p);
}

// The order in which the views named refreshed, repeats in a row counted
// once; a flush may paint other views in between.
QStringList refreshOrder(const QSignalSpy &spy, const QStringList &views)
{
    QStringList r;
    for (const QString &v : refreshes(spy))
        if (views.contains(v) && (r.isEmpty() || r.last() != v))
            r << v;
    return r;
}

bool isDark(QRgb c) { return qGray(c) < 128; }

} // namespace

class TestCharMap : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFormFixture> m_fixture;
    TMainForm *f = nullptr;

    void selectFont(const QString &family)
    {
        const int row = int(f->AllFontsBox->items().indexOf(family));
        QVERIFY2(row >= 0, qPrintable(family));
        f->AllFontsBox->setItemIndex(row);
        f->AllFontsBoxClick();
        QCOMPARE(f->currentFont(), family);
    }

    // The cell size of the grid as it is on screen.
    QSize cells() { return CellMetrics::measure(f->CharsPaintBox->canvas()); }

    // The middle of the cell of a code, in paint-box coordinates.
    QPoint cellCentre(int code)
    {
        const QSize c = cells();
        const int i = code - CharGrid::FirstCode;
        return {(i % CharGrid::Columns) * c.width() + c.width() / 2,
                (i / CharGrid::Columns) * c.height() + c.height() / 2};
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<MainFormFixture>();
        f = m_fixture->form.get();
        f->resize(900, 600);
        selectFont(Family);
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        m_fixture.reset();
        f = nullptr;
    }

    void gridAsDrawn()
    {
        const QSize c = cells();
        QVERIFY(c.width() > 3 && c.height() > 3);
        QCOMPARE(f->CharsPaintBox->size(), CharGrid(c).boxSize());
        const FontSpec &font = f->CharsPaintBox->canvas().font();
        QCOMPARE(font.family, Family);
        QCOMPARE(font.size, f->FCharMapSize);
        QCOMPARE(font.charset, f->FCharset);

        const QImage img = f->CharsPaintBox->grab().toImage();
        const int right = 32 * c.width(), bottom = 7 * c.height();
        QVERIFY(isDark(img.pixel(0, 0)));
        QVERIFY(isDark(img.pixel(c.width(), c.height() / 2)));          // a vertical line
        QVERIFY(isDark(img.pixel(right, bottom - 1)));                   // last vertical line's end
        QVERIFY(isDark(img.pixel(right - 1, bottom)));                   // last horizontal line's end
        QCOMPARE(img.pixel(right, bottom), qRgb(255, 255, 255));         // the corner stays white
        QCOMPARE(img.pixel(right + 1, c.height() / 2), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(c.width() / 2, bottom + 1), qRgb(255, 255, 255));

        // The "M" cell holds ink off its lines; the space cell holds none.
        const auto inkInside = [&](int code) {
            const QPoint centre = cellCentre(code);
            const QRect inside(centre.x() - c.width() / 2 + 1, centre.y() - c.height() / 2 + 1,
                               c.width() - 1, c.height() - 1);
            int dark = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    dark += isDark(img.pixel(x, y));
            return dark;
        };
        QVERIFY(inkInside('M') > 5);
        QCOMPARE(inkInside(' '), 0);

        QVERIFY(f->CharMap->horizontalScrollBar()->hasTracking());
        QVERIFY(f->CharMap->verticalScrollBar()->hasTracking());
    }

    // At any device pixel ratio every grid line is one device pixel across,
    // at the device pixel where its logical pixel starts; at 1 that is the
    // logical pixel itself.
    void gridLinesOneDevicePixel_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal r : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void gridLinesOneDevicePixel()
    {
        QFETCH(qreal, ratio);
        const QSize c = cells();
        PaintBox *box = f->CharsPaintBox;
        QImage img((QSizeF(box->size()) * ratio).toSize() + QSize(2, 2), QImage::Format_RGB32);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::white);
        box->render(&img);

        const auto device = [ratio](int logical) { return qRound(logical * ratio); };
        QList<int> columns, rows;
        for (int i = 0; i <= CharGrid::Columns; ++i)
            columns.append(device(i * c.width()));
        for (int j = 0; j <= CharGrid::Rows; ++j)
            rows.append(device(j * c.height()));
        // Along a line every pixel is dark; beside it, off the crossings,
        // glyph ink darkens some pixels but never the whole length.
        const auto check = [&](bool vertical, const QList<int> &lines, const QList<int> &across) {
            for (int at : lines) {
                int on = 0, before = 0, after = 0, length = 0;
                for (int t = across.first(); t < across.last(); ++t) {
                    if (across.contains(t))
                        continue;
                    const auto dark = [&](int d) {
                        return isDark(vertical ? img.pixel(at + d, t) : img.pixel(t, at + d));
                    };
                    ++length;
                    on += dark(0);
                    before += at > 0 && dark(-1);
                    after += dark(1);
                }
                const QString where = QStringLiteral("%1 line at device pixel %2")
                                          .arg(vertical ? "vertical" : "horizontal").arg(at);
                QVERIFY2(on == length, qPrintable(where + " has gaps"));
                QVERIFY2(before < length / 2 && after < length / 2, qPrintable(where + " is wider than one pixel"));
            }
        };
        check(true, columns, rows);
        check(false, rows, columns);
    }

    // At a fractional device pixel ratio as at 2, every cell's character is
    // drawn on device pixels, not scaled: its ink between the cell's grid
    // lines is the glyph's mask at the device's pixel size, whole, so that
    // no glyph is cut by its cell's lines or spills into the next cell.
    // (Capitals with accents reach above the line, at ratio 1 as well: the
    // cells compared are ASCII's.)
    void charactersOnDevicePixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal r : {1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void charactersOnDevicePixels()
    {
        QFETCH(qreal, ratio);
        const QSize c = cells();
        PaintBox *box = f->CharsPaintBox;
        // Painted at ratio 1 first, as a window moved from one screen to
        // another: the ratio is the paint's, nothing else needs telling.
        QImage before(box->size(), QImage::Format_RGB32);
        box->render(&before);
        QImage img((QSizeF(box->size()) * ratio).toSize() + QSize(2, 2), QImage::Format_RGB32);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::white);
        box->render(&img);

        Canvas &canvas = box->canvas();
        FontSystem &fs = FontSystem::instance();
        const std::optional<SampleFace> face = fs.textFace(canvas.font(), canvas.dpiY());
        QVERIFY(face);
        const std::optional<SampleFace> onDevice = TextEngine::deviceFace(*face, ratio);
        QVERIFY(onDevice);
        const auto device = [ratio](int logical) { return qRound(logical * ratio); };
        int compared = 0;
        for (int row = 0; row < CharGrid::Rows; ++row)
            for (int column = 0; column < CharGrid::Columns; ++column) {
                const int code = CharGrid::codeAt(row, column);
                if (code > 126)
                    continue;
                const QRect inside = QRect(QPoint(device(column * c.width()) + 1, device(row * c.height()) + 1),
                                           QPoint(device((column + 1) * c.width()) - 1, device((row + 1) * c.height()) - 1));
                if (img.pixel(inside.topLeft()) != qRgb(255, 255, 255))
                    continue;   // the current cell, highlighted
                const std::optional<TextEngine::Run> run = fs.engine().layout(*onDevice, canvas.oneCharString(code));
                QVERIFY(run);
                if (run->glyphs.size() != 1)
                    continue;
                const QImage mask = fs.engine().glyph(*onDevice, run->glyphs[0].glyph, RenderTarget::Screen).image();
                QRect inked;
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        if (qGray(img.pixel(x, y)) < 254)
                            inked |= QRect(x, y, 1, 1);
                QRect masked;
                for (int y = 0; y < mask.height(); ++y)
                    for (int x = 0; x < mask.width(); ++x)
                        if (mask.constScanLine(y)[x] > 1)
                            masked |= QRect(x, y, 1, 1);
                const QString what = QStringLiteral("code %1 at ratio %2").arg(code).arg(ratio);
                QVERIFY2(inked.size() == masked.size(),
                         qPrintable(what + QStringLiteral(": ink %1x%2 in the cell, mask %3x%4").arg(inked.width())
                                               .arg(inked.height()).arg(masked.width()).arg(masked.height())));
                if (masked.isEmpty())
                    continue;
                for (int y = 0; y < masked.height(); ++y)
                    for (int x = 0; x < masked.width(); ++x) {
                        const int want = 255 - mask.constScanLine(masked.y() + y)[masked.x() + x];
                        const int got = qGray(img.pixel(inked.x() + x, inked.y() + y));
                        QVERIFY2(std::abs(got - want) <= 1, qPrintable(what + QStringLiteral(": not its mask")));
                    }
                ++compared;
            }
        QVERIFY(compared > 80);
    }

    void unchangedSizePaintsOnce()
    {
        QSignalSpy spy(f, &TMainForm::viewRefreshed);
        const QSize before = f->CharsPaintBox->size();
        f->CharsPaintBox->repaintNow();
        f->CharsPaintBox->repaintNow();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(refreshes(spy), QStringList{"CharMap"});
        QCOMPARE(f->CharsPaintBox->size(), before);
    }

    void largerSizeGrowsTheScrollRanges()
    {
        QScrollBar *h = f->CharMap->horizontalScrollBar();
        QScrollBar *v = f->CharMap->verticalScrollBar();
        const auto rangesFollowTheBox = [&] {
            QCOMPARE(h->maximum(), std::max(0, f->CharsPaintBox->width() - f->CharMap->viewport()->width()));
            QCOMPARE(v->maximum(), std::max(0, f->CharsPaintBox->height() - f->CharMap->viewport()->height()));
        };
        rangesFollowTheBox();
        const QSize before = f->CharsPaintBox->size();
        const int vMax = v->maximum();
        // The cells grow with the font: a tab among the codes must measure as
        // the font's glyph, not as a fixed tab stop wider than every glyph.
        f->FCharMapSize = 24;
        f->CharsPaintBox->repaintNow();
        QCOMPARE(f->CharsPaintBox->size(), CharGrid(cells()).boxSize());
        QVERIFY(f->CharsPaintBox->width() > before.width() * 3 / 2);
        QVERIFY(f->CharsPaintBox->height() > before.height() * 3 / 2);
        rangesFollowTheBox();
        QVERIFY(h->maximum() > 0);
        QVERIFY(v->maximum() > vMax);
    }

    // The grid takes its style from what the list last drew.
    void styleComesFromTheList()
    {
        QVERIFY(!f->CharsPaintBox->canvas().font().style.bold);
        const int plainWidth = f->CharsPaintBox->width();
        f->BoldItemClick();
        QVERIFY(f->AllFontsBox->canvas().font().style.bold);
        QVERIFY(f->CharsPaintBox->canvas().font().style.bold);
        QVERIFY(f->CharsPaintBox->width() > plainWidth);   // the bold face is wider
        QCOMPARE(f->CharsPaintBox->size(), CharGrid(cells()).boxSize());
    }

    void pressShowsTheMagnifier()
    {
        // The magnifier is placed in MainPanel coordinates from CharMap's
        // place there.
        QCOMPARE(f->CharPanel->parentWidget(), f->MainPanel);
        QCOMPARE(f->SubPanel->mapTo(f->MainPanel, QPoint(0, 0)), QPoint(0, 0));

        QSignalSpy spy(f, &TMainForm::viewRefreshed);
        const QPoint at = cellCentre('A');
        press(f->CharsPaintBox, at);
        QVERIFY(f->CharPanel->isVisible());
        QCOMPARE(f->CharLabel->text(), QStringLiteral("A"));
        QCOMPARE(f->MainPanel->children().last(), f->CharPanel);   // above its siblings
        QVERIFY(!refreshes(spy).contains("CharMap"));                // nothing scrolled

        Canvas magnifier = f->CharPaintBox->canvas();
        QCOMPARE(magnifier.font().size, f->FPopupCharSize);
        QCOMPARE(magnifier.font().family, Family);
        QCOMPARE(f->CharPanel->size(), CellMetrics::measure(magnifier));
        QCOMPARE(f->CharLabel->size(), f->CharPanel->size() - QSize(2, 2));
        QCOMPARE(qint64(f->CharLabel->font().pixelSize()),
                 pointsToPixels(f->FPopupCharSize, f->CharPaintBox->canvas().dpiY()));

        // Centred over the cell, within the pixel that the halving and the
        // rounding may take.
        const QSize c = cells();
        const QPointF cellCentreInPanel = QPointF(f->CharsPaintBox->mapTo(f->MainPanel, QPoint(c.width(), c.height())))
                                          + QPointF(c.width() / 2.0, c.height() / 2.0);
        const QPointF panelCentre = QPointF(f->CharPanel->pos())
                                    + QPointF(f->CharPanel->width() / 2.0, f->CharPanel->height() / 2.0);
        QVERIFY2(std::abs(panelCentre.x() - cellCentreInPanel.x()) <= 1
                     && std::abs(panelCentre.y() - cellCentreInPanel.y()) <= 1,
                 qPrintable(QStringLiteral("panel centre %1,%2, cell centre %3,%4")
                                .arg(panelCentre.x()).arg(panelCentre.y())
                                .arg(cellCentreInPanel.x()).arg(cellCentreInPanel.y())));

        // Moves follow from cell to cell; the release hides and repaints
        // the sample pane.
        moveTo(f->CharsPaintBox, cellCentre('b'));
        QCOMPARE(f->CharLabel->text(), QStringLiteral("b"));
        QCOMPARE(f->FMouseX, cellCentre('b').x());
        spy.clear();
        release(f->CharsPaintBox, cellCentre('b'));
        QVERIFY(f->CharPanel->isHidden());
        QVERIFY(refreshes(spy).contains("FontSample"));

        // With the magnifier hidden a move only keeps the position.
        moveTo(f->CharsPaintBox, QPoint(-7, 9000), Qt::NoButton);
        QVERIFY(f->CharPanel->isHidden());
        QCOMPARE(QPoint(f->FMouseX, f->FMouseY), QPoint(-7, 9000));
    }

    void otherButtonsShowNothing_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void otherButtonsShowNothing()
    {
        QFETCH(Qt::MouseButton, button);
        press(f->CharsPaintBox, cellCentre('A'), button);
        QVERIFY(f->CharPanel->isHidden());
        press(f->CharsPaintBox, cellCentre('A'));
        QVERIFY(f->CharPanel->isVisible());
        // Any release hides it, the right button's too.
        release(f->CharsPaintBox, cellCentre('A'), button);
        QVERIFY(f->CharPanel->isHidden());
    }

    void dragScrollsTheMap()
    {
        f->resize(500, 600);
        QCoreApplication::processEvents();
        QScrollBar *h = f->CharMap->horizontalScrollBar();
        QVERIFY2(h->maximum() > 0, "the grid must be wider than the map");
        QCOMPARE(h->value(), 0);
        press(f->CharsPaintBox, cellCentre(' '));

        const QStringList afterScroll{"FontSample", "CharMap", "CharLabel"};
        QSignalSpy spy(f, &TMainForm::viewRefreshed);
        const int usable = f->CharMap->width() - SystemMetrics::horizontalScrollArrowWidth();
        const int x = usable + 20;
        moveTo(f->CharsPaintBox, QPoint(x, 5));
        QCOMPARE(h->value(), std::min(x - usable, h->maximum()));
        QCOMPARE(refreshOrder(spy, afterScroll), afterScroll);
        QCOMPARE(f->CharLabel->text(), f->CharsPaintBox->canvas().oneCharString(32 + x / cells().width()));

        spy.clear();
        moveTo(f->CharsPaintBox, QPoint(-5, 5));
        QCOMPARE(h->value(), 0);
        QCOMPARE(refreshOrder(spy, afterScroll), afterScroll);
        QCOMPARE(f->CharLabel->text(), QStringLiteral(" "));

        // Far past the right end: the last column, with the pointer kept
        // inside the box and brought within the usable width.
        moveTo(f->CharsPaintBox, QPoint(100000, 5));
        QCOMPARE(h->value(), std::min(f->CharsPaintBox->width() - 3 - usable, h->maximum()));
        QCOMPARE(f->CharLabel->text(), QStringLiteral("?"));   // code 63
        release(f->CharsPaintBox, QPoint(100000, 5));
    }

    // The last vertical line and the margin beyond it belong to column 31;
    // the bottom line and margin to row 6. The pick agrees with the magnifier.
    void edgesBelongToTheLastCell_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("code");
        QTest::newRow("last vertical line") << 0 << -1 << 63;
        QTest::newRow("right margin") << 1 << -1 << 63;
        QTest::newRow("bottom line") << -1 << 0 << 224;
        QTest::newRow("bottom right margin") << 1 << 1 << 255;
    }

    void edgesBelongToTheLastCell()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, code);
        const QSize c = cells();
        // dx/dy -1 pick a point in the first column or row instead.
        const QPoint at(dx < 0 ? c.width() / 2 : 32 * c.width() + dx,
                        dy < 0 ? c.height() / 2 : 7 * c.height() + dy);
        const QString expected = f->CharsPaintBox->canvas().oneCharString(code);
        moveTo(f->CharsPaintBox, at, Qt::NoButton);
        press(f->CharsPaintBox, at);
        QCOMPARE(f->CharLabel->text(), expected);
        release(f->CharsPaintBox, at);
        f->SampleTextEdit->clear();
        doubleClick(f->CharsPaintBox, at);
        QCOMPARE(f->FSampleText, expected);
    }

    // Press, release, double-click, press, release: the pick runs between
    // the first release and the second press.
    void doubleClickOrder()
    {
        QStringList seen;
        connect(f->SampleTextEdit, &QLineEdit::textChanged, this, [&] {
            seen << (f->CharPanel->isHidden() ? "pick, magnifier hidden" : "pick, magnifier shown");
        });
        QSignalSpy spy(f, &TMainForm::viewRefreshed);
        doubleClick(f->CharsPaintBox, cellCentre('A'));
        QCOMPARE(seen, QStringList{"pick, magnifier hidden"});
        QVERIFY(f->CharPanel->isHidden());
        // The change handler repaints the views.
        const QStringList r = refreshes(spy);
        QVERIFY(r.contains("FontList") && r.contains("CharMap"));
    }

    void firstDoubleClickPicksTheSpace()
    {
        QCOMPARE(QPoint(f->FMouseX, f->FMouseY), QPoint(0, 0));
        f->CharsPaintBoxDblClick();
        QCOMPARE(f->FSampleText, QStringLiteral(" "));
    }

    // The pick goes where the user left the caret or the selection, and the
    // focus stays where it is: in the box, or elsewhere.
    void pickReplacesTheSelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<bool>("focusInBox");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("range") << "Hello" << 1 << 3 << true << "HAo" << 2;
        QTest::newRow("all") << "Hello" << 0 << 5 << true << "A" << 1;
        QTest::newRow("caret, box focused") << "Hello" << 2 << 0 << true << "HeAllo" << 3;
        QTest::newRow("caret, list focused") << "Hello" << 2 << 0 << false << "HeAllo" << 3;
        QTest::newRow("empty text") << "" << 0 << 0 << false << "A" << 1;
    }

    void pickReplacesTheSelection()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(bool, focusInBox);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->SampleTextEdit->setFocus();
        f->SampleTextEdit->setText(text);
        f->SampleTextEdit->setCursorPosition(selStart);
        if (selLength)
            f->SampleTextEdit->setSelection(selStart, selLength);
        if (!focusInBox)
            f->AllFontsBox->setFocus();
        QWidget *focus = focusInBox ? static_cast<QWidget *>(f->SampleTextEdit) : f->AllFontsBox;
        QCOMPARE(QApplication::focusWidget(), focus);

        QSignalSpy spy(f, &TMainForm::viewRefreshed);
        moveTo(f->CharsPaintBox, cellCentre('A'), Qt::NoButton);
        f->CharsPaintBoxDblClick();
        QCOMPARE(f->SampleTextEdit->text(), expected);
        QCOMPARE(f->FSampleText, expected);
        QCOMPARE(f->SampleTextEdit->cursorPosition(), caret);
        QCOMPARE(QApplication::focusWidget(), focus);
        const QStringList r = refreshes(spy);
        QVERIFY2(r.contains("FontList") && r.contains("FontSample") && r.contains("CharMap"),
                 qPrintable(r.join(',')));
    }

    void pickInTheCyrillicCharset()
    {
        f->CharsetBox->setCurrentIndex(CharsetTable::rowForCode(204));
        f->CharsetBoxChange();
        QCOMPARE(f->FCharset, std::uint8_t(204));
        QCOMPARE(f->CharsPaintBox->canvas().font().charset, std::uint8_t(204));
        moveTo(f->CharsPaintBox, cellCentre(0xC0), Qt::NoButton);
        press(f->CharsPaintBox, cellCentre(0xC0));
        QCOMPARE(f->CharLabel->text(), QStringLiteral("\u0410"));
        release(f->CharsPaintBox, cellCentre(0xC0));
        f->CharsPaintBoxDblClick();
        QCOMPARE(f->FSampleText, QStringLiteral("\u0410"));
    }

    // A lead byte of a double-byte code page has no character of its own:
    // the magnifier shows the missing glyph and the pick inserts nothing.
    void leadByteIsShownButNotPicked()
    {
        f->CharsetBox->setCurrentIndex(CharsetTable::rowForCode(128));
        f->CharsetBoxChange();
        QCOMPARE(f->FCharset, std::uint8_t(128));
        f->SampleTextEdit->setText(QStringLiteral("x"));
        press(f->CharsPaintBox, cellCentre(0x82));
        QCOMPARE(f->CharLabel->text().size(), 1);
        QVERIFY(f->CharLabel->text().at(0).isNonCharacter());
        release(f->CharsPaintBox, cellCentre(0x82));
        moveTo(f->CharsPaintBox, cellCentre(0x82), Qt::NoButton);
        f->CharsPaintBoxDblClick();
        QCOMPARE(f->FSampleText, QStringLiteral("x"));
    }

    void emptyListShowsAnEmptyGrid()
    {
        f->AllFontsBox->clearItems();
        QCOMPARE(f->currentFont(), QString());
        f->CharsPaintBox->repaintNow();
        Canvas interfaceFont;
        QCOMPARE(f->CharsPaintBox->size(), CharGrid(CellMetrics::measure(interfaceFont)).boxSize());

        const QImage img = f->CharsPaintBox->grab().toImage();
        const QSize c = cells();
        QVERIFY(isDark(img.pixel(0, 0)));
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (x % c.width() && y % c.height())
                    dark += isDark(img.pixel(x, y));
        QCOMPARE(dark, 0);

        press(f->CharsPaintBox, QPoint(5, 5));
        QVERIFY(f->CharPanel->isHidden());
        release(f->CharsPaintBox, QPoint(5, 5));
        f->CharsPaintBoxDblClick();
        QCOMPARE(f->FSampleText, QString());
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestCharMap t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_charmap.moc"
