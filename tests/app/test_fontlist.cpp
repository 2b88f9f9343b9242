/*
 * Drives the main window's font list through its real widgets and checks its contents, selection,
 * row heights and painting, and which views refresh after a change. Each test opens its own window
 * through MainFormFixture, so selections, widths and typed text do not carry over, while
 * FontSystem::instance() is shared by the whole process. Results are read in three ways: from the
 * widgets' state, from a RecordingCanvas put in place of the list's canvas, and from grabbed
 * pixels. Tests that compare refreshes let the window settle, then attach a signal spy, and only
 * then make the change.
 */
#include "support/MainFormFixture.h"
#include "support/TestSupport.h"
#include "support/RecordingCanvas.h"

#include "app/FontList.h"
#include "app/MainFormSettings.h"
#include "fontlist/FontRow.h"
#include "platform/Application.h"
#include "platform/OwnerDrawListBox.h"
#include "settings/Settings.h"
#include "text/FontSystem.h"
#include "text/FontSystemTesting.h"
#include "platform/PaintBox.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

using TestSupport::refreshes;

namespace {

// Searches the list as it stands now, so the row is good only until the list is refilled or
// narrowed. A name that is not listed gives -1, which the caller has to rule out before using it
// as a row.
int rowOf(TMainForm *f, const QString &name)
{
    return int(f->AllFontsBox->items().indexOf(name));
}

// Dark ink in an image: the sum of 255 - grey over all pixels, and the
// width of the columns that hold any.
struct Ink {
    qint64 amount = 0;
    // Measured from the first inked column to the last, so the gaps between letters count too.
    int width = 0;
};

// Goes column by column, because the width needs to know for each column whether it holds any ink,
// while the amount just adds up.
Ink inkOf(const QImage &img)
{
    Ink ink;
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x) {
        bool any = false;
        for (int y = 0; y < img.height(); ++y) {
            const int dark = 255 - qGray(img.pixel(x, y));
            // Grey 214 gives 41 and counts, grey 215 gives 40 and does not. Pale antialiasing and
            // a near-white background thus add neither to the amount nor to the width.
            if (dark > 40) {
                ink.amount += dark;
                any = true;
            }
        }
        if (any) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    // Ink in columns 10 to 14 gives 14 - 10 + 1 = 5. Without any ink both ends are still -1, and
    // the formula alone would give 1, hence the separate 0.
    ink.width = first < 0 ? 0 : last - first + 1;
    return ink;
}

// The sample cell of a row as drawn on screen.
QImage sampleCell(TMainForm *f, int row)
{
    // The row has to be scrolled into view before its rectangle is read, since the grab below
    // takes only what lies in the viewport.
    f->AllFontsBox->setTopIndex(row);
    f->AllFontsBox->repaintNow();
    const QRect r = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(row, 0));
    const int w0 = f->HeaderControl->sectionSize(0), w1 = f->HeaderControl->sectionSize(1);
    // Leaves out the 2 pixels at either side of the section, where no sample is drawn. Sections of
    // 300 and 560 give a cell that starts at 302 and is 556 wide.
    const QRect cell(w0 + 2, r.top(), w1 - 4, r.height());
    return f->AllFontsBox->viewport()->grab(cell).toImage();
}

// Runs the event loop for 30 ms, so that the layout and paints still pending from opening the
// window are over before a test starts to record or measure. Otherwise they would be counted as
// effects of the change under test.
void settle()
{
    QTest::qWait(30);
}

} // namespace

// The slots run in the order they stand here, and the first one depends on that: a new test that
// draws the list in bold italic has to go below it.
class TestFontList : public QObject {
    Q_OBJECT
private slots:
    // Once the list has painted, fontconfig's rules for drawing the rows a
    // page below are looked up on another thread: painting those rows then
    // runs no match on this thread, where the rows painted first ran some.
    // First of the tests, so that no row has been drawn in bold italic yet.
    void rowsAPageAwayLookedUpAhead()
    {
        MainFormFixture f;
        // Low enough that the list cannot show every family at once. The test needs at least one
        // row below the page and checks for it further down.
        f->resize(f->width(), 420);
        QCoreApplication::processEvents();
        FontSystem &fs = FontSystem::instance();
        OwnerDrawListBox *list = f->AllFontsBox;
        // Bold goes on before the first count is taken, so the matches it runs are already in that
        // count and only those for bold italic are measured.
        f->BoldItem->trigger();
        const int before = FontSystemTestAccess::matchesHere(fs);
        f->ItalicItem->trigger();
        // No events are processed between the trigger and this check, so the matches have to run
        // inside the trigger itself.
        QVERIFY2(FontSystemTestAccess::matchesHere(fs) > before, "the rows in view ran their own matches");
        QCoreApplication::processEvents();
        // Blocks until the other thread is done. Without the wait, the rows below could be painted
        // before their rules had arrived, and the result would depend on timing.
        FontSystemTestAccess::waitForLookAhead(fs);
        const auto [first, last] = list->rowsInView();
        QVERIFY(first == 0 && last + 1 < list->count());
        const int seen = FontSystemTestAccess::matchesHere(fs);
        // The last index is itself in view, so the next page starts one further: with rows 0 to 11
        // showing, row 12 goes to the top.
        list->setTopIndex(last + 1);
        list->repaintNow();
        // Guards the comparison that follows. If the list had not scrolled, no new row would have
        // been painted and an unchanged count would prove nothing.
        QVERIFY(list->rowsInView().second > last);
        QCOMPARE(FontSystemTestAccess::matchesHere(fs), seen);
    }

    void loadFillsListAndStatus()
    {
        MainFormFixture f;
        const QStringList installed = FontSystem::instance().installedFamilies();
        QCOMPARE(f->AllFontsBox->count(), installed.size());
        QVERIFY(f->AllFontsBox->items().contains(QStringLiteral("Default")));
        QVERIFY(f->AllFontsBox->items().contains(QStringLiteral("DejaVu Sans")));
        // Caret and selection are separate states: row 0 has the caret and names the current font,
        // though no row is selected.
        QCOMPARE(f->AllFontsBox->itemIndex(), 0);
        QCOMPARE(f->AllFontsBox->selCount(), 0);
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Found %1 font(s)").arg(installed.size()));
        QCOMPARE(f->StatusPanel1->text(), f->AllFontsBox->itemText(0));
        QCOMPARE(f->currentFont(), f->AllFontsBox->itemText(0));
        // The count is one past the last row, and asking for that row throws instead of giving an
        // empty text.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, f->AllFontsBox->itemText(f->AllFontsBox->count()));
    }

    void refreshOrder_data()
    {
        // The change is kept as a function and not run here, because its window is built only in
        // refreshOrder, anew for each row of data.
        QTest::addColumn<std::function<void(TMainForm *)>>("change");
        QTest::addColumn<QStringList>("expected");
        // The full round, expected after a change of style or charset: the rows are measured
        // again, then the list and both panes are drawn.
        const QStringList all{"Measure", "FontList", "FontSample", "CharMap"};
        // The explicit std::function gives the value the very type of its column; a bare lambda
        // has a type of its own and would not match. Measure is not expected, as row heights do
        // not depend on the text.
        QTest::newRow("sample text") << std::function<void(TMainForm *)>([](TMainForm *f) {
            f->SampleTextEdit->setText(QStringLiteral("Hello"));
        }) << QStringList{"FontList", "FontSample", "CharMap"};
        // The size changes the heights and the drawing of the rows, and neither pane is expected
        // to refresh.
        QTest::newRow("sample size") << std::function<void(TMainForm *)>([](TMainForm *f) {
            f->SampleSizeBox->setEditText(QStringLiteral("20"));
        }) << QStringList{"Measure", "FontList"};
        QTest::newRow("unparsable size still re-measures") << std::function<void(TMainForm *)>([](TMainForm *f) {
            f->SampleSizeBox->setEditText(QStringLiteral("abc"));
        }) << QStringList{"Measure", "FontList"};
        QTest::newRow("charset") << std::function<void(TMainForm *)>([](TMainForm *f) {
            // The index has to be set before the handler is called by hand, so that the handler
            // finds the new charset in the box.
            f->CharsetBox->setCurrentIndex(15);
            f->CharsetBoxChange();
        }) << all;
        QTest::newRow("bold") << std::function<void(TMainForm *)>([](TMainForm *f) { f->BoldItem->trigger(); }) << all;
        QTest::newRow("italic") << std::function<void(TMainForm *)>([](TMainForm *f) { f->ItalicItem->trigger(); }) << all;
        QTest::newRow("underline") << std::function<void(TMainForm *)>([](TMainForm *f) { f->UnderlineItem->trigger(); }) << all;
        QTest::newRow("strike out") << std::function<void(TMainForm *)>([](TMainForm *f) { f->StrikeOutItem->trigger(); }) << all;
        // The refilled list paints too, at the first repaint of another view.
        QTest::newRow("update fonts") << std::function<void(TMainForm *)>([](TMainForm *f) { f->UpdateFontsItem->trigger(); })
                                      << QStringList{"FontList", "CharMap", "FontSample"};
        // Row 1 is clicked because the caret starts on row 0, so the click really changes the
        // current font.
        QTest::newRow("list click") << std::function<void(TMainForm *)>([](TMainForm *f) {
            const QRect r = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(1, 0));
            QTest::mouseClick(f->AllFontsBox->viewport(), Qt::LeftButton, {}, r.center());
        }) << QStringList{"FontList", "FontSample", "CharMap"};
        // A width changes where the cells lie but no row's height, so the list is drawn without
        // being measured.
        QTest::newRow("header divider") << std::function<void(TMainForm *)>([](TMainForm *f) {
            f->HeaderControl->resizeSection(0, 250);
        }) << QStringList{"FontList"};
    }
    void refreshOrder()
    {
        QFETCH(std::function<void(TMainForm *)>, change);
        QFETCH(QStringList, expected);
        MainFormFixture f;
        settle();
        // The spy is connected after the window has settled and before the change, so it holds the
        // refreshes of the change and none from opening the window.
        QSignalSpy spy(f.form.get(), &TMainForm::viewRefreshed);
        change(f.form.get());
        QCOMPARE(refreshes(spy), expected);
    }

    void hiddenPaneDrawsNothing()
    {
        MainFormFixture f;
        // Both panes are shown at the start, so each trigger hides one. Of the four refreshes that
        // bold causes otherwise, only the two that concern the list remain.
        f->FontSampleItem->trigger();
        f->CharMapItem->trigger();
        settle();
        QSignalSpy spy(f.form.get(), &TMainForm::viewRefreshed);
        f->BoldItem->trigger();
        QCOMPARE(refreshes(spy), (QStringList{"Measure", "FontList"}));
    }

    void remeasureKeepsCaretAndTopClearsSelection()
    {
        MainFormFixture f;
        QVERIFY(f->AllFontsBox->count() > 8);
        // Two rows are selected and the caret is put on a third, so the checks can tell a lost
        // selection from a moved caret.
        f->AllFontsBox->setSelected(3, true);
        f->AllFontsBox->setSelected(4, true);
        f->AllFontsBox->setItemIndex(5);
        f->AllFontsBox->setTopIndex(2);
        // Read back before the change, so that a list too short to scroll to row 2 fails here and
        // not later as a lost scroll position.
        QCOMPARE(f->AllFontsBox->topIndex(), 2);
        f->BoldItem->trigger();
        QCOMPARE(f->AllFontsBox->selCount(), 0);
        QCOMPARE(f->AllFontsBox->itemIndex(), 5);
        QCOMPARE(f->AllFontsBox->topIndex(), 2);
        // Selected Fonts Only is not updated by a re-measure.
        f->AllFontsBoxClick();
        // The click handler goes by the selection as it is now, and the re-measure has emptied
        // that.
        QVERIFY(!f->SelectedFontsItem->isEnabled());
    }

    void typingFourteenMeasuresAtOneThenFourteen()
    {
        MainFormFixture f;
        QList<int> measuredAt;
        // The size is read while the signal is being sent, so each entry is the size in force at
        // that measure. Read afterwards, both entries would be 14.
        connect(f.form.get(), &TMainForm::viewRefreshed, this, [&](const QString &v) {
            if (v == QLatin1String("Measure"))
                measuredAt << f->FSampleSize;
        });
        QLineEdit *edit = f->SampleSizeBox->lineEdit();
        edit->setFocus();
        // With the old size selected, the first key replaces it. The box then holds 1 and after
        // the second key 14, and each of the two texts is measured at once.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("14"));
        QCOMPARE(measuredAt, (QList<int>{1, 14}));
        QCOMPARE(f->FSampleSize, 14);
    }

    void narrowThenUpdate()
    {
        MainFormFixture f;
        const int all = f->AllFontsBox->count();
        // Rows that are not neighbours, so narrowing has to pick them out one by one. They are
        // clicked from top to bottom, which lets the picked names be compared with the narrowed
        // list in order.
        const QList<int> rows{1, 3, 5};
        QStringList picked;
        for (int row : rows) {
            const QRect r = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(row, 0));
            // Control adds the row to the selection; a plain click would replace the rows picked
            // before.
            QTest::mouseClick(f->AllFontsBox->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
            picked << f->AllFontsBox->itemText(row);
        }
        QCOMPARE(f->AllFontsBox->selCount(), 3);
        QVERIFY(f->SelectedFontsItem->isEnabled());
        QVERIFY(f->SelectedFontsButton->isEnabled());
        QCOMPARE(f->StatusPanel1->text(), picked.last());

        QTest::keyClick(f->AllFontsBox, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f->AllFontsBox->items(), picked);
        // The narrowed list starts afresh, with the caret on its first row and nothing selected,
        // so narrowing is disabled again while going back to all fonts becomes possible.
        QCOMPARE(f->AllFontsBox->itemIndex(), 0);
        QCOMPARE(f->AllFontsBox->selCount(), 0);
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Selected 3 font(s)"));
        QCOMPARE(f->StatusPanel1->text(), picked.first());
        QVERIFY(!f->SelectedFontsItem->isEnabled());
        QVERIFY(!f->SelectedFontsButton->isEnabled());
        QVERIFY(f->AllFontsItem->isEnabled());
        QVERIFY(f->AllFontsButton->isEnabled());

        QTest::keyClick(f->AllFontsBox, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(f->AllFontsBox->count(), all);
        QCOMPARE(f->StatusPanel0->text(), QStringLiteral("Found %1 font(s)").arg(all));
        // The refill brings back every family, yet the All Fonts command stays enabled. Clicking
        // its button, next, is what turns it off.
        QVERIFY(f->AllFontsItem->isEnabled());

        QTest::mouseClick(f->AllFontsButton, Qt::LeftButton);
        QVERIFY(!f->AllFontsItem->isEnabled());
        QVERIFY(!f->AllFontsButton->isEnabled());
    }

    void narrowWithNothingSelectedKeepsList()
    {
        MainFormFixture f;
        const QRect r = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(2, 0));
        QTest::mouseClick(f->AllFontsBox->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(f->SelectedFontsItem->isEnabled());
        f->BoldItem->trigger();   // clears the selection, leaves the command enabled
        QVERIFY(f->SelectedFontsItem->isEnabled());
        const QStringList before = f->AllFontsBox->items();
        // With nothing selected the command must not empty the list. The rows stay, the command
        // disables itself, and All Fonts stays disabled because nothing was narrowed.
        f->SelectedFontsItem->trigger();
        QCOMPARE(f->AllFontsBox->items(), before);
        QVERIFY(!f->SelectedFontsItem->isEnabled());
        QVERIFY(!f->AllFontsItem->isEnabled());
    }

    void rowHeights_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        // The sizes 8 and 72 come with and without a text, though the expected height has no term
        // for it: a sample text must not change how high a row is.
        QTest::newRow("8 pt, empty text") << 8 << "";
        QTest::newRow("8 pt, a text") << 8 << "Hello";
        QTest::newRow("1 pt") << 1 << "";
        QTest::newRow("72 pt") << 72 << "";
        QTest::newRow("72 pt, a text") << 72 << "x";
    }
    void rowHeights()
    {
        QFETCH(int, size);
        QFETCH(QString, text);
        MainFormFixture f;
        f->SampleTextEdit->setText(text);
        f->SampleSizeBox->setEditText(QString::number(size));
        QCOMPARE(f->FSampleSize, size);
        FontSystem &fs = FontSystem::instance();
        // Taken from the list's own canvas, so that the expected heights are measured at the
        // resolution the rows are.
        const int dpi = f->AllFontsBox->canvas().dpiY();
        const int floor = fs.lineHeight(FontSpec::interfaceFont(), dpi);
        for (int i = 0; i < f->AllFontsBox->count(); ++i) {
            const QString entry = f->AllFontsBox->itemText(i);
            const int sample = fs.lineHeight(f->sampleFont(entry, size), dpi);
            // The name is drawn in the interface font and the sample in the row's own, so the
            // higher of the two lines decides: lines of 13 and 19 pixels give a row of 19.
            QCOMPARE(f->AllFontsBox->rowHeight(i), std::max(floor, sample));
            // At 1 point every sample is lower than the interface font's line.
            if (size == 1)
                QCOMPARE(f->AllFontsBox->rowHeight(i), floor);
            // At 96 dots per inch, 72 points are 72 / 72 * 96 = 96 pixels, and no row may be lower
            // than that.
            if (size == 72)
                QVERIFY2(f->AllFontsBox->rowHeight(i) >= 96, qPrintable(entry));
        }
    }

    // The Sample section fills the list while the window is wider than both
    // sections and gives the stretch back as the window narrows, never below
    // the width the user gave it; the settings keep the given width.
    void sampleSectionFillsTheList()
    {
        MainFormFixture f;
        QHeaderView *header = f->HeaderControl;
        QWidget *rows = f->AllFontsBox->viewport();
        // Long enough to run past the right edge of the widest window used here, which the ink
        // count further down relies on.
        f->SampleTextEdit->setText(QString(300, u'W'));
        // Reads the width from the values the settings hold and not from the header, so the given
        // width can be told from the stretched one. A missing name gives -1, which no section can
        // have.
        const auto stored = [&] {
            for (const auto &[name, value] : Settings::values(MainFormSettings(f.form.get())))
                if (name == QLatin1String("HC Width 2"))
                    return value.toInt();
            return -1;
        };
        const auto resizeWindow = [&](int width) {
            f->resize(width, 600);
            QCoreApplication::processEvents();
        };
        resizeWindow(500);
        const int given = stored();
        QCOMPARE(header->sectionSize(1), given);
        // Makes sure that at 500 the two sections are wider than the list. Only then does the
        // header show the given width without any stretch.
        QVERIFY(rows->width() < header->sectionSize(0) + given);

        resizeWindow(1800);
        const int w0 = header->sectionSize(0);
        QVERIFY(rows->width() > w0 + given + 100);
        // The two sections together fill the list exactly: with a name section of 329 and a
        // viewport of 1780, the Sample section is 1451 wide.
        QCOMPARE(w0 + header->sectionSize(1), rows->width());
        QCOMPARE(stored(), given);
        // The rows' samples reach the list's right edge, in their cells and
        // in ink.
        auto *rec = new RecordingCanvas;
        // The list takes ownership of the recorder; the plain pointer kept beside it may be used
        // only until the next replaceCanvas.
        f->AllFontsBox->replaceCanvas(std::unique_ptr<Canvas>(rec));
        f->AllFontsBox->repaintNow();
        const QList<RecordingCanvas::Op> texts = rec->textOps();
        QVERIFY(texts.size() >= 2);
        // Each row records its name first and its sample second, so entry 1 is the sample of the
        // first row.
        QCOMPARE(texts[1].rect.x() + texts[1].rect.width(), rows->width() - FontRow::CellGap);
        // An ordinary canvas goes back in before the pixels are grabbed. The recorded texts were
        // taken as a list of their own and remain usable.
        f->AllFontsBox->replaceCanvas(std::make_unique<Canvas>());
        const QImage img = rows->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int firstRow = f->AllFontsBox->rowHeight(0);
        // Counts dark pixels of the first row from 20 pixels past where the given width would end
        // to 20 short of the right edge. A sample still clipped to the given width would leave
        // none there.
        int inkBeyond = 0;
        for (int y = 0; y < firstRow; ++y)
            for (int x = w0 + given + 20; x < rows->width() - 20; ++x)
                inkBeyond += qGray(img.pixel(x, y)) < 128;
        QVERIFY(inkBeyond > 50);

        resizeWindow(500);
        QCOMPARE(header->sectionSize(1), given);
        QCOMPARE(stored(), given);

        // A drag gives a width; widening stretches it again and keeps it.
        header->resizeSection(1, given + 150);
        // The window is narrow again at this point, so nothing is stretched and the section shows
        // the dragged width itself.
        QCOMPARE(header->sectionSize(1), given + 150);
        QCOMPARE(stored(), given + 150);
        resizeWindow(1800);
        QCOMPARE(w0 + header->sectionSize(1), rows->width());
        QCOMPARE(stored(), given + 150);
        // A wider name section takes from the stretch, down to the given width.
        header->resizeSection(0, rows->width() - 100);
        // The name section leaves only 100 pixels, less than the given width, so the Sample
        // section stops shrinking there and the two together are wider than the list.
        QCOMPARE(header->sectionSize(1), given + 150);
        header->resizeSection(0, w0);
        QCOMPARE(w0 + header->sectionSize(1), rows->width());

        // A stored width is a given one too.
        MainFormSettings(f.form.get()).setHeaderSection(1, 250);
        QCOMPARE(stored(), 250);
        // The window is still wide, so the new width shows only in the settings for now; the
        // header shows it once the window is narrowed below.
        QCOMPARE(w0 + header->sectionSize(1), rows->width());
        resizeWindow(500);
        QCOMPARE(header->sectionSize(1), 250);
    }

    // What the rows draw, recorded: cells, texts and fonts.
    void rowDrawing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("w0");
        QTest::addColumn<int>("w1");
        QTest::newRow("empty text shows each own name") << "" << 300 << 350;
        QTest::newRow("a sample text") << "Quick" << 300 << 350;
        // The name cell ends 2 pixels before its section does, so a section of 2 puts the right
        // edge at 0 and leaves the cell empty.
        QTest::newRow("name column of 2 shows no name") << "" << 2 << 350;
        // The Sample section stretches to the list's edge: a name column as
        // wide as the list leaves it its own 4 pixels.
        QTest::newRow("sample column of 4 shows no sample") << "Quick" << 2000 << 4;
    }
    void rowDrawing()
    {
        QFETCH(QString, text);
        QFETCH(int, w0);
        QFETCH(int, w1);
        MainFormFixture f;
        f->SampleTextEdit->setText(text);
        f->HeaderControl->resizeSection(0, w0);
        f->HeaderControl->resizeSection(1, w1);
        // Only italic is turned on, so the font checks below can see one style that is set and one
        // that is not.
        f->ItalicItem->trigger();
        auto *rec = new RecordingCanvas;
        f->AllFontsBox->replaceCanvas(std::unique_ptr<Canvas>(rec));
        f->AllFontsBox->repaintNow();
        QVERIFY(!rec->ops.isEmpty());
        // The stretch never goes below the given width. In a viewport of 640, sections of 300 and
        // 350 leave 340, so 350 stays; a name section of 2 stretches the sample to 638.
        const int sampleWidth = std::max(w1, f->AllFontsBox->viewport()->width() - w0);
        QCOMPARE(f->HeaderControl->sectionSize(1), sampleWidth);
        int rowsDrawn = 0;
        const QList<RecordingCanvas::Op> texts = rec->textOps();
        // Name and sample come in pairs even when one of the cells is empty, which is what lets
        // the loop step by two.
        QCOMPARE(texts.size() % 2, 0);
        for (int k = 0; k < texts.size(); k += 2) {
            const RecordingCanvas::Op &name = texts[k], &sample = texts[k + 1];
            const QString entry = name.text;
            ++rowsDrawn;
            QCOMPARE(name.font.family, QStringLiteral("MS Sans Serif"));
            QCOMPARE(name.font.size, 8);
            QCOMPARE(name.at.x(), name.rect.left());
            QCOMPARE(name.rect.x() + name.rect.width(), w0 - 2);
            QCOMPARE(sample.rect.left(), w0 + 2);
            QCOMPARE(sample.rect.width(), sampleWidth - 4);
            QCOMPARE(sample.at, QPoint(w0 + 2, name.at.y()));
            QCOMPARE(sample.rect.top(), name.rect.top());
            // The family of the sample font is the row's own name, whereas the name beside it has
            // the same font in each row.
            QCOMPARE(sample.font.family, entry);
            QCOMPARE(sample.font.size, 12);
            QVERIFY(sample.font.style.italic);
            QVERIFY(!sample.font.style.bold);
            QCOMPARE(sample.text, text.isEmpty() ? entry : text);
            if (w0 <= 2)
                QVERIFY(name.rect.isEmpty());
            if (w1 <= 4)
                QVERIFY(sample.rect.isEmpty());
        }
        // With nothing recorded, the loop above would check nothing and pass, so a least number of
        // rows is asked for.
        QVERIFY(rowsDrawn >= 3);
        // The list drawing font is left as the last row's sample font.
        QCOMPARE(f->AllFontsBox->canvas().font().family, texts.last().font.family);
        QVERIFY(f->AllFontsBox->canvas().font().style.italic);
    }

    void selectedRowsInHighlight()
    {
        MainFormFixture f;
        f->AllFontsBox->setSelected(0, true);
        f->AllFontsBox->repaintNow();
        const QRect r = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(0, 0));
        const QImage img = f->AllFontsBox->viewport()->grab().toImage();
        const QColor highlight = f->AllFontsBox->palette().color(QPalette::Highlight);
        // The gap between the cells keeps the row's fill.
        const int gapX = f->HeaderControl->sectionSize(0) - 1;
        // The name cell ends at w0 - 2 and the sample starts at w0 + 2, so no text can cover the
        // pixel at w0 - 1.
        QCOMPARE(QColor(img.pixel(gapX, r.bottom() - 1)), highlight);
        const QRect r1 = f->AllFontsBox->visualRect(f->AllFontsBox->model()->index(1, 0));
        // The unselected neighbour shows that the highlight belongs to the one row and not to the
        // whole list.
        QCOMPARE(QColor(img.pixel(gapX, r1.bottom() - 1)), f->AllFontsBox->palette().color(QPalette::Base));
    }

    // The rows fill only themselves: below the last one the list shows its
    // base colour, the palette's, not whatever was there before.
    void listBelowTheRowsInBase()
    {
        MainFormFixture f;
        QPalette dark = f->AllFontsBox->palette();
        // Set on the list's own palette after the window is open, so a colour picked up earlier or
        // taken from elsewhere would show up as a difference.
        dark.setColor(QPalette::Base, QColor(20, 40, 60));
        f->AllFontsBox->setPalette(dark);
        f->resize(f->width(), 1400);
        QCoreApplication::processEvents();
        OwnerDrawListBox *list = f->AllFontsBox;
        const QRect last = list->visualRect(list->model()->index(list->count() - 1, 0));
        // The test needs bare space under the last row. If more fonts are installed than this
        // height can show, it stops here with that message.
        QVERIFY2(last.bottom() + 20 < list->viewport()->height(), "the rows fill the list");
        list->viewport()->repaint();
        const QImage img = list->viewport()->grab().toImage();
        for (const QPoint p : {QPoint(2, last.bottom() + 2), QPoint(img.width() / 2, img.height() - 2),
                               QPoint(img.width() - 2, last.bottom() + 10)})
            QCOMPARE(QColor(img.pixel(p)), QColor(20, 40, 60));
    }

    // After a mouse click, not only after a Tab, the caret row carries a
    // focus rectangle while the list has the focus: the grab with the focus
    // differs from the one without it along all four edges of that row, and
    // nowhere outside it.
    void focusRectangleAfterClick()
    {
        MainFormFixture f;
        OwnerDrawListBox *list = f->AllFontsBox;
        // The focus starts elsewhere, so it is the click that has to bring it to the list.
        f->SampleTextEdit->setFocus(Qt::OtherFocusReason);
        const QRect r = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(list->itemIndex(), 2);
        QVERIFY(list->hasFocus());
        // Qt sets this attribute when the focus moves by keyboard. That it is off shows the
        // rectangle below does not come from a Tab.
        QVERIFY(!f->testAttribute(Qt::WA_KeyboardFocusChange));
        list->repaintNow();
        const QImage focused = list->viewport()->grab().toImage();
        // The same rows, drawn with the focus elsewhere and the row still
        // selected as the click left it.
        f->SampleTextEdit->setFocus(Qt::OtherFocusReason);
        QVERIFY(!list->hasFocus());
        list->repaintNow();
        const QImage unfocused = list->viewport()->grab().toImage();

        bool left = false, right = false, top = false, bottom = false;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == unfocused.pixel(x, y))
                    continue;
                QVERIFY2(r.contains(x, y),
                         qPrintable(QStringLiteral("changed at %1,%2").arg(x).arg(y)));
                // Two pixels of leeway at each edge, and since right() and bottom() of a QRect lie
                // inside it, the last two columns are right() - 1 and right(). A pixel in a corner
                // sets two flags.
                left |= x <= r.left() + 1;
                right |= x >= r.right() - 1;
                top |= y <= r.top() + 1;
                bottom |= y >= r.bottom() - 1;
            }
        // All four are needed: a mere line under the row would set left, right and bottom but not
        // top.
        QVERIFY(left && right && top && bottom);
    }

    // A row draws in the faces of its own family name.
    void rowsDrawTheirOwnFaces()
    {
        MainFormFixture f;
        f->resize(900, 600);
        // Wide enough for the whole text at 24 points. A clipped sample would end at the cell's
        // edge in each face, and the widths could not be compared.
        f->HeaderControl->resizeSection(1, 560);
        f->SampleTextEdit->setText(QStringLiteral("Hamburgefonstiv"));
        f->SampleSizeBox->setEditText(QStringLiteral("24"));
        settle();
        const int book = rowOf(f.form.get(), QStringLiteral("DejaVu Sans"));
        const int light = rowOf(f.form.get(), QStringLiteral("DejaVu Sans Light"));
        const int condensed = rowOf(f.form.get(), QStringLiteral("DejaVu Sans Condensed"));
        // A family that is not installed gives row -1 and stops the test here, before a cell is
        // grabbed for it.
        QVERIFY(book >= 0 && light >= 0 && condensed >= 0);
        const Ink bookInk = inkOf(sampleCell(f.form.get(), book));
        const Ink lightInk = inkOf(sampleCell(f.form.get(), light));
        const Ink condensedInk = inkOf(sampleCell(f.form.get(), condensed));
        QVERIFY(bookInk.amount > 0);
        // If the light family were drawn in the book face, both amounts would be about equal. With
        // 10000 for the book face, the light one has to stay below 7500.
        QVERIFY2(lightInk.amount < bookInk.amount * 0.75,
                 qPrintable(QStringLiteral("light %1 book %2").arg(lightInk.amount).arg(bookInk.amount)));
        QVERIFY2(condensedInk.width < bookInk.width * 0.95,
                 qPrintable(QStringLiteral("condensed %1 book %2").arg(condensedInk.width).arg(bookInk.width)));

        f->BoldItem->trigger();
        const Ink boldBook = inkOf(sampleCell(f.form.get(), book));
        const Ink boldLight = inkOf(sampleCell(f.form.get(), light));
        // The style change keeps the items in place, so the row numbers found earlier still hold;
        // only the cells have to be grabbed again.
        QVERIFY(boldBook.amount > bookInk.amount * 1.2);
        QVERIFY2(boldLight.amount > lightInk.amount * 1.1,
                 qPrintable(QStringLiteral("bold light %1 light %2").arg(boldLight.amount).arg(lightInk.amount)));
    }

    // Sizes no screen can show and a huge text draw without trouble; the
    // stored size keeps what was typed.
    void absurdSizesAndTexts_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("stored");
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
        // applied to it.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    }
    void absurdSizesAndTexts()
    {
        QFETCH(QString, size);
        QFETCH(int, stored);
        MainFormFixture f;
        f->SampleSizeBox->setEditText(size);
        // The stored size is the typed number, zero and negative ones included. Any limit needed
        // for drawing has to be applied where the size is used.
        QCOMPARE(f->FSampleSize, stored);
        f->SampleTextEdit->setText(QString(200000, QLatin1Char('W')));
        // Both views are painted right away, so the extreme size and the long text are really
        // drawn within this test.
        f->AllFontsBox->repaintNow();
        f->FontPaintBox->repaintNow();
        for (int i = 0; i < f->AllFontsBox->count(); ++i)
            QVERIFY(f->AllFontsBox->rowHeight(i) > 0);
    }

    void samplePane()
    {
        MainFormFixture f;
        f->SampleTextEdit->setText(QStringLiteral("Sample"));
        f->FontPaintBox->repaintNow();
        const QImage img = f->FontPaintBox->grab().toImage();
        const QColor face = f->palette().color(QPalette::Button);
        // Button face at the far right, ink near the top-left corner.
        QCOMPARE(QColor(img.pixel(img.width() - 2, img.height() - 2)), face);
        bool ink = false;
        // Searches the top left 40 by 40 pixels and ends both loops at the first dark one.
        for (int y = 0; y < 40 && !ink; ++y)
            for (int x = 0; x < 40 && !ink; ++x)
                ink = qGray(img.pixel(x, y)) < 100;
        QVERIFY(ink);

        // Hidden, the pane paints nothing.
        QSignalSpy spy(f.form.get(), &TMainForm::viewRefreshed);
        // Hides the pane, which was shown until now. A new text would otherwise refresh it, as
        // refreshOrder expects.
        f->FontSampleItem->trigger();
        f->SampleTextEdit->setText(QStringLiteral("Other"));
        QVERIFY(!refreshes(spy).contains(QStringLiteral("FontSample")));
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFontList t;
    // The result is the number of failed tests, so the process ends with 0 only if there were
    // none.
    return QTest::qExec(&t, argc, argv);
}

#include "test_fontlist.moc"
