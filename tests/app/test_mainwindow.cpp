/*
 * Checks the main window as a whole: its start state, menus, toolbar, split panes, shortcuts,
 * context menus and the fonts of its interface text. Each test opens a window through
 * MainFormFixture and drives it by triggering actions, calling handlers or sending mouse and key
 * events through the helpers at the top. The menu items, their popup twins and the widgets they
 * show or hide have to agree at all times; checkInvariants holds these rules together, and
 * randomSequences applies it after each step of a long mixed run. New layouts take effect in the
 * event loop, so tests wait briefly after a resize or a drag before they measure.
 */
#include "support/MainFormFixture.h"

#include "app/FontList.h"
#include "platform/Application.h"
#include "platform/FlowToolBar.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/MenuRouter.h"
#include "platform/PaintBox.h"
#include "platform/PaneSplitter.h"
#include "text/FontSystem.h"

#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

// Top of w in the coordinates of `in`.
int topIn(const QWidget *w, const QWidget *in)
{
    // The second widget has to be an ancestor of the first, as mapTo adds up the offsets from
    // parent to parent.
    return w->mapTo(in, QPoint(0, 0)).y();
}

// A null point stands for the middle of the widget. QPoint(0, 0) is null as well, so the very
// corner cannot be asked for.
void rightClick(QWidget *w, QPoint at = {})
{
    if (at.isNull())
        at = w->rect().center();
    QTest::mousePress(w, Qt::RightButton, {}, at);
    QTest::mouseRelease(w, Qt::RightButton, {}, at);
    // The menu opens once the control has had its release.
    QCoreApplication::processEvents();
}

// Gives null when no popup is open or when the open one is not a QMenu. Callers still read the
// menu after it is closed, so it must not be one that is deleted on closing.
QMenu *closeActivePopup()
{
    auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (m)
        m->close();
    return m;
}

// Sends the events straight to the widget, so the move and the release reach it even when they lie
// far outside it, as they would while it holds the mouse. One single move covers the whole
// distance.
void drag(QWidget *w, QPoint from, QPoint to)
{
    const auto send = [w](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(t, p, w->mapToGlobal(p), b, bs, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move is caused by no button but carries those held down; the release names the left button
    // and carries none. A splitter handle drags only while the left one is reported as held.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}


// The families whose glyphs draw `text` in `font`, and whether any glyph of
// it is a face's missing glyph.
struct Drawn {
    // One entry for each run of glyphs, in layout order, so a family can occur more than once.
    QStringList families;
    bool missing = false;
};
// Lays the text out without painting it. The layout swaps in fallback fonts as it does for a
// widget's text, and the glyph runs then tell which faces were really used.
Drawn drawnIn(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Drawn d;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        d.families.append(run.rawFont().familyName());
        // Glyph 0 is the one a face keeps for characters it lacks, so a single 0 in any run marks
        // the text as not fully covered.
        for (quint32 glyph : run.glyphIndexes())
            d.missing = d.missing || glyph == 0;
    }
    return d;
}

QImage grabbed(QWidget *w)
{
    // One pixel format for all grabs, because comparing two images of different formats finds them
    // unequal even when they look the same.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    // Every invariant the view toggles keep, checked at once.
    static void checkInvariants(TMainForm *f)
    {
        // A failed check leaves only this function and not the test that called it. A caller that
        // must stop has to ask currentTestFailed itself.
        QCOMPARE(f->ToolsPanelItem->isChecked(), f->ToolBarShowItem->isChecked());
        // isHidden asks for the widget's own state, whereas isVisible would also be false when
        // just a parent is not shown.
        QCOMPARE(f->ToolsPanelItem->isChecked(), !f->ToolBar->isHidden());
        QCOMPARE(f->CharMapItem->isChecked(), f->CharMapPopupItem->isChecked());
        QCOMPARE(f->CharMapItem->isChecked(), !f->CharMap->isHidden());
        // The bar goes with its pane: a bar left behind would offer to resize something that is
        // not there.
        QCOMPARE(f->CharMapItem->isChecked(), !f->SubSplitter->bar()->isHidden());
        QCOMPARE(f->FontSampleItem->isChecked(), f->FontSamplePopupItem->isChecked());
        QCOMPARE(f->FontSampleItem->isChecked(), !f->FontSample->isHidden());
        QCOMPARE(f->FontSampleItem->isChecked(), !f->MainSplitter->bar()->isHidden());
        QCOMPARE(f->AlwaysOnTopItem->isChecked(), bool(f->windowFlags() & Qt::WindowStaysOnTopHint));
        // Checked whether or not the panes are shown, so the height remembered for a hidden pane
        // has to keep to the lower limit too.
        QVERIFY(f->SubSplitter->paneHeight() >= PaneSplitter::MinPane);
        QVERIFY(f->MainSplitter->paneHeight() >= PaneSplitter::MinPane);
        if (f->CharMap->isVisible()) {
            // Stacking in SubPanel: header, list, splitter, map.
            const QWidget *sub = f->SubPanel;
            QVERIFY(topIn(f->HeaderControl, sub) < topIn(f->AllFontsBox, sub));
            // List, bar and map follow one another without gap or overlap: a list that starts at
            // 20 and is 200 high puts the map at 220 plus the height of the bar.
            QCOMPARE(topIn(f->AllFontsBox, sub) + f->AllFontsBox->height() + PaneSplitter::BarHeight,
                     topIn(f->CharMap, sub));
            // The map ends exactly where the panel does, so no strip is left below it.
            QCOMPARE(topIn(f->CharMap, sub) + f->CharMap->height(), sub->height());
        }
    }

private slots:
    void startStates()
    {
        MainFormFixture f;
        QCOMPARE(f->windowTitle(), QStringLiteral("Quorvel"));
        QVERIFY(f->ToolBar->isVisible());
        QVERIFY(f->AllFontsBox->isVisible());
        QVERIFY(f->CharMap->isVisible());
        QVERIFY(f->FontSample->isVisible());
        QVERIFY(f->CharPanel->isHidden());
        QVERIFY(!(f->windowFlags() & Qt::WindowStaysOnTopHint));
        for (QToolButton *b : {f->BoldButton, f->ItalicButton, f->UnderlineButton, f->StrikeoutButton})
            QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
        // Nothing is selected and nothing has been narrowed yet, so neither command has anything
        // to do, and both their buttons are disabled with them.
        QVERIFY(!f->SelectedFontsItem->isEnabled());
        QVERIFY(!f->AllFontsItem->isEnabled());
        QVERIFY(!f->SelectedFontsButton->isEnabled());
        QVERIFY(!f->AllFontsButton->isEnabled());
        QVERIFY(f->ListBoxChangeItem->isChecked());
        // With nothing stored each section takes half the header's layout width.
        QCOMPARE(f->HeaderControl->sectionSize(0), 329);
        QCOMPARE(f->HeaderControl->sectionSize(1), 329);
        // The pane heights with nothing stored. Later tests count on 103 and 60 when they check
        // that a resize leaves the panes alone.
        QCOMPARE(f->CharMap->height(), 103);
        QCOMPARE(f->FontSample->height(), 60);
        QCOMPARE(f->SampleSizeBox->currentText(), QStringLiteral("12"));
        QCOMPARE(f->CharsetBox->currentText(), QStringLiteral("Default"));
        checkInvariants(f.form.get());
    }

    void menusAndToolbar()
    {
        MainFormFixture f;
        QCOMPARE(f->BoldItem->text(), QStringLiteral("&Bold"));
        QCOMPARE(f->BoldItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
        QCOMPARE(f->SelectedFontsItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(f->HelpMenu->title(), QStringLiteral("&?"));
        // Items left to right, with their widths.
        const QList<QPair<QString, int>> expected = {
            {"SampleTextEdit", 185}, {"SampleSizeBox", 85}, {"Separator1", 8}, {"CharsetBox", 145},
            {"Separator2", 8},       {"BoldButton", 23},    {"ItalicButton", 23}, {"UnderlineButton", 23},
            {"StrikeoutButton", 23}, {"Separator3", 8},     {"SelectedFontsButton", 23},
            {"AllFontsButton", 23},  {"Separator4", 8},     {"PrintButton", 23}};
        // The widths listed above add up to 608, so 800 leaves 192 pixels for boxes that grow with
        // the font, and the toolbar stays on one row.
        f->resize(800, f->height());
        QTest::qWait(10);
        FlowLayout *flow = f->ToolBar->flow();
        QCOMPARE(flow->count(), expected.size());
        QCOMPARE(f->ToolBar->height(), 24);
        // Starts below 0 so that the first item may stand at 0. Each item has to lie further right
        // than the one before, which an item wrapped to a new row would not.
        int x = -1;
        for (int i = 0; i < expected.size(); ++i) {
            QWidget *w = flow->itemAt(i)->widget();
            QCOMPARE(w->objectName(), expected[i].first);
            // The boxes widen for a wider interface font (fixedWidthsFit).
            if (qobject_cast<QComboBox *>(w))
                QVERIFY(w->width() >= expected[i].second);
            else
                QCOMPARE(w->width(), expected[i].second);
            QVERIFY(w->x() > x);
            x = w->x();
        }
        // The boxes have no label beside them, so their names are checked in the accessible name
        // and the tool tip.
        QCOMPARE(f->SampleSizeBox->accessibleName(), QStringLiteral("Size"));
        QCOMPARE(f->CharsetBox->toolTip(), QStringLiteral("Charset"));
        QCOMPARE(f->PrintButton->toolTip(), QStringLiteral("Print Shown Fonts"));
        QCOMPARE(f->CharsetBox->count(), 19);
        QVERIFY(f->AllFontsBox->toolTip().isEmpty());
        QVERIFY(f->CharMap->toolTip().isEmpty());
    }

    // The fixed-width controls show their longest texts whole in the
    // interface font in use: with DejaVu Sans at the tests' size they widen
    // as far as that needs, and with a narrow font, which fits, they go back
    // to the widths they were given.
    void fixedWidthsFit_data()
    {
        // The second column is the width each control has when its texts fit, the one it has to
        // return to.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("given");
        QTest::newRow("count panel") << "StatusPanel0" << 100;
        QTest::newRow("charset box") << "CharsetBox" << 145;
        QTest::newRow("size box") << "SampleSizeBox" << 85;
    }
    void fixedWidthsFit()
    {
        QFETCH(QString, control);
        QFETCH(int, given);
        MainFormFixture f;
        QWidget *w = f->findChild<QWidget *>(control);
        QVERIFY(w);
        // Asks the font really in use, since a QFont set in points has no pixel size of its own to
        // give.
        const int px = QFontInfo(f->font()).pixelSize();
        // Exactly one of these two is set for each row of data, and the code below branches on
        // that.
        auto *panel = qobject_cast<QLabel *>(w);
        auto *box = qobject_cast<QComboBox *>(w);
        if (panel)
            panel->setText(QStringLiteral("Selected 99999 font(s)"));
        // Whether each text shows whole, measured in the control as it is.
        const auto showsAll = [&] {
            // A label's size hint covers its whole text and its margins, so a panel at least that
            // wide cuts nothing off.
            if (panel)
                return panel->width() >= panel->sizeHint().width();
            QStyleOptionComboBox opt;
            opt.initFrom(box);
            // initFrom fills in only the general widget state. Whether the box is editable has to
            // be added by hand, because the style may lay the text field out differently for it.
            opt.editable = box->isEditable();
            // The text has only the edit field to itself. Frame and arrow take the rest, so
            // comparing with the width of the whole box would pass texts that are cut off.
            const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
            for (int i = 0; i < box->count(); ++i)
                if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > field.width())
                    return false;
            return true;
        };
        // Sets the font on the window and lets it pass down to the control. The comparison inside
        // fails if it did not arrive there, or if the family is not installed and another was used
        // instead.
        const auto swap = [&](const QString &family, int pixels) {
            QFont font(family);
            font.setPixelSize(pixels);
            f->setFont(font);
            QCOMPARE(QFontInfo(w->font()).family(), family);
            QTest::qWait(10);   // the toolbar lays its items out again
        };

        swap("DejaVu Sans", px);
        QVERIFY2(showsAll(), qPrintable(QString::number(w->width())));
        QVERIFY(w->width() >= given);
        // In this font the other two controls really have to grow. Without this check, a width
        // that happened to be enough would pass as well.
        if (control != "SampleSizeBox")   // its sizes are short even in this font
            QVERIFY2(w->width() > given, qPrintable(QString::number(w->width())));
        // Nothing on the toolbar overlaps the widened box.
        if (box)
            for (QWidget *other : f->ToolBar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QVERIFY(other == w || !other->isVisible() || !other->geometry().intersects(w->geometry()));

        // A narrower face at two thirds of the size, rounded down: 12 becomes 8. Everything fits
        // the given widths again, so a control that only ever widened would fail the exact
        // comparison.
        swap("DejaVu Sans Condensed", px * 2 / 3);
        QVERIFY(showsAll());
        QCOMPARE(w->width(), given);
    }

    void toolbarWrapsWhenNarrow()
    {
        MainFormFixture f;
        const int oneRow = f->ToolBar->height();
        const int listBefore = f->AllFontsBox->height();
        // The toolbar's items need 608 pixels even at their smallest, so at 300 they have to wrap.
        f->resize(300, f->height());
        QTest::qWait(10);
        QVERIFY(f->ToolBar->height() > oneRow);
        QVERIFY(f->PrintButton->y() > f->SampleTextEdit->y());
        // The extra toolbar row is paid for by the list alone; the map below it keeps its height.
        QVERIFY(f->AllFontsBox->height() < listBefore);
        QCOMPARE(f->CharMap->height(), 103);
    }

    void hiddenMapKeepsItsHeight()
    {
        MainFormFixture f;
        f->CharMapItemClick();
        QVERIFY(f->CharMap->isHidden());
        QVERIFY(f->SubSplitter->bar()->isHidden());
        QTest::qWait(10);
        // With map and bar both hidden, the list reaches down to the bottom of the panel.
        QCOMPARE(f->AllFontsBox->mapTo(f->SubPanel, QPoint()).y() + f->AllFontsBox->height(),
                 f->SubPanel->height());
        // The window grows while the map is hidden. The growth must go to the list and not into
        // the height kept for the map, which comes back at 103.
        f->resize(f->width(), f->height() + 120);
        QTest::qWait(10);
        f->CharMapItemClick();
        QTest::qWait(10);
        QCOMPARE(f->CharMap->height(), 103);
        checkInvariants(f.form.get());
    }

    void toolbarContextMenuAndViewMenu()
    {
        MainFormFixture f;
        f->ToolBarShowItem->trigger();
        QVERIFY(f->ToolBar->isHidden());
        QVERIFY(!f->ToolsPanelItem->isChecked());
        QVERIFY(!f->ToolBarShowItem->isChecked());
        QTest::qWait(10);
        // A hidden toolbar gives up its space, so the main panel starts right below the menu bar.
        QCOMPARE(f->MainPanel->mapTo(f.form.get(), QPoint()).y(), f->menuBar()->height());
        // Hidden through one of the two items and shown again through the other, so each has to
        // follow what its twin did.
        f->ToolsPanelItem->trigger();
        QVERIFY(f->ToolBar->isVisible());
        QVERIFY(f->ToolBarShowItem->isChecked());
        checkInvariants(f.form.get());
    }

    void resizeGoesToTheList()
    {
        MainFormFixture f;
        const int list = f->AllFontsBox->height(), header = f->HeaderControl->height(),
                  toolbar = f->ToolBar->height(), status = f->StatusBar->height();
        f->resize(f->width(), f->height() + 100);
        QTest::qWait(10);
        // The list takes all of the 100 pixels; the comparisons after this one show that no other
        // part took a share.
        QCOMPARE(f->AllFontsBox->height(), list + 100);
        QCOMPARE(f->CharMap->height(), 103);
        QCOMPARE(f->FontSample->height(), 60);
        QCOMPARE(f->HeaderControl->height(), header);
        QCOMPARE(f->ToolBar->height(), toolbar);
        QCOMPARE(f->StatusBar->height(), status);
    }

    void splitterDrag_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("expectedChange");   // of the pane height; INT_MIN: clamp
        QTest::newRow("up 50 grows the map") << -50 << 50;
        // Up is negative and the map lies below the bar, so the change has the opposite sign: a
        // drag of -50 adds 50 to the map.
        QTest::newRow("down 30 shrinks it") << 30 << -30;
        QTest::newRow("far down stops at 40") << 1000 << INT_MIN;
        // INT_MAX marks the other limit: here it is the list that is down to its least height, and
        // the map takes what is left.
        QTest::newRow("far up leaves 30 above") << -1000 << INT_MAX;
    }
    void splitterDrag()
    {
        QFETCH(int, dy);
        QFETCH(int, expectedChange);
        MainFormFixture f;
        // High enough that neither the 50 up nor the 30 down runs into a limit; only the two drags
        // of 1000 do.
        f->resize(f->width(), 600);
        QTest::qWait(10);
        QSplitterHandle *bar = f->SubSplitter->bar();
        const int before = f->CharMap->height();
        drag(bar, QPoint(5, 1), QPoint(5, 1 + dy));
        QTest::qWait(10);
        if (expectedChange == INT_MIN)
            QCOMPARE(f->CharMap->height(), PaneSplitter::MinPane);
        else if (expectedChange == INT_MAX)
            QCOMPARE(f->AllFontsBox->height(), PaneSplitter::MinAbove);
        else
            QCOMPARE(f->CharMap->height(), before + expectedChange);
        // After a drag that was cut short, the splitter has to remember the height the map really
        // got and not the one asked for.
        QCOMPARE(f->SubSplitter->paneHeight(), f->CharMap->height());
    }

    // While the bar is dragged only a hatched line moves; the pane takes its
    // height on release.
    void splitterShowsLineUntilRelease()
    {
        MainFormFixture f;
        f->resize(f->width(), 600);
        QTest::qWait(10);
        QSplitterHandle *bar = f->SubSplitter->bar();
        const int before = f->CharMap->height();
        // The steps of drag() are sent one at a time here, because the checks belong between the
        // move and the release.
        const auto send = [bar](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
            QMouseEvent e(t, p, bar->mapToGlobal(p), b, bs, Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        };
        send(QEvent::MouseButtonPress, QPoint(5, 1), Qt::LeftButton, Qt::LeftButton);
        // From 1 to -59 is 60 pixels up, the distance that both the line and, later, the pane are
        // measured by.
        send(QEvent::MouseMove, QPoint(5, -59), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f->CharMap->height(), before);
        // The line has no name to be found by. It is the visible direct child of the splitter that
        // is as high as the bar and is neither the bar nor the list.
        QWidget *line = nullptr;
        for (QWidget *w : f->SubSplitter->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w != bar && w->height() == PaneSplitter::BarHeight && w != f->AllFontsBox)
                line = w;
        QVERIFY(line);
        // The first size is the height of the part above the bar and so the bar's own top; the
        // line has to be 60 above it.
        QCOMPARE(line->y(), f->SubSplitter->sizes().value(0) - 60);
        const QImage img = line->grab().toImage();
        // In a plain fill the corner and its neighbours to the right and below all look the same,
        // so one difference is enough to show a pattern.
        QVERIFY(img.pixel(0, 0) != img.pixel(1, 0) || img.pixel(0, 0) != img.pixel(0, 1));   // hatched
        send(QEvent::MouseButtonRelease, QPoint(5, -59), Qt::LeftButton, Qt::NoButton);
        // The line is asked again after the release, so it has to be hidden and not deleted.
        QVERIFY(line->isHidden());
        QTest::qWait(10);
        QCOMPARE(f->CharMap->height(), before + 60);
    }

    void boldButtonAndShortcut()
    {
        MainFormFixture f;
        // Button and menu item share one state, and a click on the button has to show in both.
        QTest::mouseClick(f->BoldButton, Qt::LeftButton);
        QVERIFY(f->BoldItem->isChecked());
        QVERIFY(f->BoldButton->isChecked());
        QTest::mouseClick(f->BoldButton, Qt::LeftButton);
        QVERIFY(!f->BoldItem->isChecked());
        QVERIFY(!f->BoldButton->isChecked());

        f->SampleTextEdit->setFocus();
        f->SampleTextEdit->setText(QStringLiteral("abc"));
        QTest::keyClick(f->SampleTextEdit, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(f->BoldItem->isChecked());
        QVERIFY(f->BoldButton->isChecked());
        // The shortcut is handled before the text box can take the key, so the text stays as it
        // was.
        QCOMPARE(f->SampleTextEdit->text(), QStringLiteral("abc"));
        // In the size box, too.
        QTest::keyClick(f->SampleSizeBox->lineEdit(), Qt::Key_B, Qt::ControlModifier);
        // Bold was on from the key before, so this second one turns it off. Had the size box kept
        // the key to itself, the item would still be checked.
        QVERIFY(!f->BoldItem->isChecked());
    }

    void disabledShortcutIsUsedUp()
    {
        MainFormFixture f;
        f->SampleTextEdit->setFocus();
        f->SampleTextEdit->setText(QStringLiteral("abc"));
        // Puts the cursor inside the text with nothing selected, so any selection found afterwards
        // comes from the key.
        f->SampleTextEdit->setCursorPosition(1);
        const int rows = f->AllFontsBox->count();
        QTest::keyClick(f->SampleTextEdit, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A belongs to the All Fonts command, which is disabled at the start. The key must
        // neither run it nor go on to the text box, which would select its whole text.
        QVERIFY(!f->SampleTextEdit->hasSelectedText());
        QCOMPARE(f->AllFontsBox->count(), rows);
        QVERIFY(!f->AllFontsItem->isEnabled());
        // The button ignores the mouse while disabled.
        QTest::mouseClick(f->AllFontsButton, Qt::LeftButton);
        QCOMPARE(f->AllFontsBox->count(), rows);
    }

    void listShortcutOnlyWhileListFocused()
    {
        MainFormFixture f;
        // The router is asked directly which item a key leads to from a given widget, which shows
        // the choice apart from what the item does.
        auto *router = f->findChild<MenuRouter *>();
        QVERIFY(router);
        const QKeySequence ctrlF(QStringLiteral("Ctrl+F"));
        QCOMPARE(router->findShortcut(f->AllFontsBox, ctrlF), f->ListBoxChangeItem);
        // The viewport is a child widget of the list and has to lead to the same item as the list
        // itself.
        QCOMPARE(router->findShortcut(f->AllFontsBox->viewport(), ctrlF), f->ListBoxChangeItem);
        QCOMPARE(router->findShortcut(f->SampleTextEdit, ctrlF), nullptr);
        // From the list, the main menu is still reached after its own menu.
        QCOMPARE(router->findShortcut(f->AllFontsBox, QKeySequence(QStringLiteral("Ctrl+B"))), f->BoldItem);

        f->AllFontsBox->setFocus();
        QTest::keyClick(f->AllFontsBox, Qt::Key_F, Qt::ControlModifier);
        // The item is checked from the start and stays so, whether its shortcut or a trigger
        // reaches it: using it again does not turn it off.
        QVERIFY(f->ListBoxChangeItem->isChecked());
        f->ListBoxChangeItem->trigger();
        QVERIFY(f->ListBoxChangeItem->isChecked());
    }

    void contextMenus_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("menu");
        QTest::newRow("toolbar background") << "ToolBar" << "ToolBarPopupMenu";
        QTest::newRow("toolbar button") << "BoldButton" << "ToolBarPopupMenu";
        QTest::newRow("font list") << "AllFontsBox" << "ListBoxPopupMenu";
        QTest::newRow("char map paint box") << "CharsPaintBox" << "CharMapMenu";
        QTest::newRow("font sample paint box") << "FontPaintBox" << "FontSampleMenu";
        // An empty name means that no menu may open on this control.
        QTest::newRow("header") << "HeaderControl" << "";
        QTest::newRow("status bar") << "StatusBar" << "";
        QTest::newRow("splitter") << "CharMapSplitter" << "";
    }
    void contextMenus()
    {
        QFETCH(QString, control);
        QFETCH(QString, menu);
        MainFormFixture f;
        auto *w = f->findChild<QWidget *>(control);
        QVERIFY(w);
        // A scrolling widget gets its mouse events on the viewport, so the click has to go there.
        if (auto *list = qobject_cast<OwnerDrawListBox *>(w))
            w = list->viewport();
        QPoint at;
        // The middle of the toolbar may be covered by one of its items. Its lower right corner is
        // bare, so the click meets the background itself.
        if (control == "ToolBar")
            at = QPoint(f->ToolBar->width() - 3, f->ToolBar->height() - 3);
        rightClick(w, at);
        // Closed before anything is compared, so a failing check leaves no popup open for the next
        // row of data.
        QMenu *shown = closeActivePopup();
        QCOMPARE(shown ? shown->objectName() : QString(), menu);
        if (shown) {
            // The default entry is the first one in each of the popups.
            QCOMPARE(shown->defaultAction(), shown->actions().first());
        }
    }

    void noMenuWhileLeftButtonHeld()
    {
        MainFormFixture f;
        QWidget *box = f->CharsPaintBox;
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 20));
        // Both the press and the release of the right button fall while the left one is down, and
        // neither may bring up the menu.
        rightClick(box, QPoint(20, 20));
        QCOMPARE(closeActivePopup(), nullptr);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(20, 20));
    }

    void alwaysOnTopKeepsBounds()
    {
        MainFormFixture f;
        // An explicit place and size, so that a window put back at some default position would be
        // noticed.
        f->setGeometry(100, 120, 500, 400);
        QTest::qWait(10);
        const QRect before = f->geometry();
        f->AlwaysOnTopItem->trigger();
        QVERIFY(f->AlwaysOnTopItem->isChecked());
        QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
        // Qt hides a window when its flags change, so it has to be shown again with the place and
        // size it had. The same holds on the way back below.
        QVERIFY(f->isVisible());
        QCOMPARE(f->geometry(), before);
        f->AlwaysOnTopItem->trigger();
        QVERIFY(!(f->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(f->isVisible());
        QCOMPARE(f->geometry(), before);
    }

    // Interface text takes what its font lacks from fontconfig's fallback
    // fonts, as the desktop's widgets do: a typed sample text in any script
    // reads in the box while the rows draw it in the sample font.
    void interfaceTextFallsBack_data()
    {
        QTest::addColumn<QString>("text");
        // Names the font that has to supply the glyphs, so these rows need it installed and chosen
        // by fontconfig for the script.
        QTest::addColumn<QString>("fallback");
        QTest::newRow("Devanagari") << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947")
                                    << QStringLiteral("Noto Sans Devanagari");
        QTest::newRow("CJK") << QStringLiteral("\u6F22\u5B57") << QStringLiteral("Droid Sans Fallback");
    }
    void interfaceTextFallsBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, fallback);
        MainFormFixture f;
        QLineEdit *box = f->SampleTextEdit;
        const QString own = QFontInfo(box->font()).family();
        // If the interface font were the fallback itself, finding it among the families would show
        // nothing.
        QVERIFY(own != fallback);

        // An unassigned code point, which no font has: the primary font's
        // box for each character.
        const QString nowhere = QString(text.size(), QChar(0x0378));
        box->setText(nowhere);
        // Confirms first that the made-up text really ends in missing glyphs, so the test can tell
        // a covered text from one that is not.
        QVERIFY(drawnIn(box->font(), nowhere).missing);
        const QImage boxes = grabbed(box);

        box->clear();
        box->setFocus();
        // Typed as a keyboard layout of the script sends it: one key per
        // character, carrying its text.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(box->text(), text);
        const Drawn typed = drawnIn(box->font(), text);
        // Two things are needed: no character is left without a glyph, and the expected font is
        // among those that supplied them.
        QVERIFY2(!typed.missing, qPrintable(typed.families.join(u',')));
        QVERIFY2(typed.families.contains(fallback), qPrintable(typed.families.join(u',')));
        QVERIFY(grabbed(box) != boxes);

        // The status bar, the names column and the dialogs draw in the same
        // interface font.
        FontSystem &fs = FontSystem::instance();
        const QFont interface = fs.qfont(FontSpec::interfaceFont(), 96);
        QVERIFY(drawnIn(interface, text).families.contains(fallback));
        // Fallback is for what the font lacks and nothing more, so plain Latin letters must not
        // come from the fallback font.
        QVERIFY(!drawnIn(interface, QStringLiteral("Hg")).families.contains(fallback));
        // The bold interface font is made separately, so its fallback is checked separately too.
        FontSpec bold = FontSpec::interfaceFont();
        bold.style.bold = true;
        QVERIFY(!drawnIn(fs.qfont(bold, 96), text).missing);
    }

    void exitCloses()
    {
        MainFormFixture f;
        f->ExitItem->trigger();
        // The fixture still holds the form after it has closed, which is why it can be asked here.
        QVERIFY(!f->isVisible());
    }

    void helpContexts()
    {
        MainFormFixture f;
        QCOMPARE(f->property("helpContext").toInt(), 1);
        QCOMPARE(f->ToolBar->property("helpContext").toInt(), 3);
        QCOMPARE(f->AllFontsBox->property("helpContext").toInt(), 4);
        QCOMPARE(f->CharMap->property("helpContext").toInt(), 5);
        QCOMPARE(f->FontSample->property("helpContext").toInt(), 6);
        QCOMPARE(f->StatusBar->property("helpContext").toInt(), 7);
        // The sample box has no context of its own. A property that was never set reads as 0 too.
        QCOMPARE(f->SampleTextEdit->property("helpContext").toInt(), 0);
    }

    void tabOrder()
    {
        MainFormFixture f;
        f->SampleTextEdit->setFocus();
        QCOMPARE(f->SampleTextEdit->nextInFocusChain(), static_cast<QWidget *>(f->SampleSizeBox));
        QWidget *w = f->SampleSizeBox;
        // Steps over whatever lies between the two boxes in the focus chain, so helper widgets
        // inside a combo box do not matter.
        while (w && w != f->CharsetBox)
            w = w->nextInFocusChain();
        QCOMPARE(w, static_cast<QWidget *>(f->CharsetBox));
        while (w && w != f->AllFontsBox)
            w = w->nextInFocusChain();
        QCOMPARE(w, static_cast<QWidget *>(f->AllFontsBox));
    }

    // Whatever the user does in whatever order, the invariants hold.
    void randomSequences()
    {
        MainFormFixture f;
        // A fixed seed gives the same steps on each run, so the step number in a failure message
        // can be reached again.
        QRandomGenerator rng(20261222);
        for (int step = 0; step < 150; ++step) {
            // Draws 0 to 7, one for each case. A case whose condition does not hold does nothing,
            // but the step counts and the checks still run.
            switch (rng.bounded(8)) {
            case 0: f->ToolsPanelItem->trigger(); break;
            case 1: f->CharMapItem->trigger(); break;
            case 2: f->FontSampleItem->trigger(); break;
            // The popup item belongs to the menu opened on the map, so it is used only while the
            // map can be seen.
            case 3: if (f->CharMap->isVisible()) f->CharMapPopupItem->trigger(); break;
            case 4: if (f->FontSample->isVisible()) f->FontSamplePopupItem->trigger(); break;
            // Widths from 150 to 1049 and heights from 120 to 819, small enough at the low end to
            // press the panes against their limits.
            case 5: f->resize(150 + rng.bounded(900), 120 + rng.bounded(700)); break;
            case 6:
                // Ends between -300 and 299, often beyond what the window allows, so the limits on
                // both sides of the bar are tried.
                if (f->SubSplitter->bar()->isVisible())
                    drag(f->SubSplitter->bar(), QPoint(4, 1), QPoint(4, int(rng.bounded(600)) - 300));
                break;
            case 7:
                if (f->MainSplitter->bar()->isVisible())
                    drag(f->MainSplitter->bar(), QPoint(4, 1), QPoint(4, int(rng.bounded(600)) - 300));
                break;
            }
            // Lets the new layout take effect; the stacking checks would otherwise compare
            // positions from before the step.
            QTest::qWait(1);
            checkInvariants(f.form.get());
            // Stops at the first failing step, so the message names the one that broke a rule and
            // not a later one.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step %1").arg(step)));
        }
    }
};

// The font setup comes after the Application and before the tests, so each window here is built
// under it.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    // Qt's own font database as the program starts it.
    FontSystem::instance().keepQtToInterfaceFonts();
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow.moc"
