#include "FontList.h"

#include "app/MainFormSettings.h"
#include "app/TitleBarKeeper.h"
#include "charmap/CharCursor.h"
#include "charmap/CharMapPane.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/HelpAccess.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/OptionsUnit.h"
#include "fontfiles/OpenedFonts.h"
#include "fontlist/CharsetTable.h"
#include "fontlist/FontListContent.h"
#include "fontlist/FontRow.h"
#include "fontlist/IntegerParse.h"
#include "fontlist/SamplePane.h"
#include "platform/FlowToolBar.h"
#include "text/FontSystem.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "platform/PaneSplitter.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

// ------------------------------------------------------ creation, shutdown

TMainForm::~TMainForm()
{
    // The map may lose the focus while the window's children go, after
    // this object is gone: nothing of it may run then.
    CharsPaintBox->onFocusLost = nullptr;
    FormDestroy();
    // The end of the run: the help viewer is told to close, opened or not.
    m_help->quit();
}

void TMainForm::FormCreate()
{
    FSampleText.clear();
    FSampleSize = 12;
    FCharset = 1;
    {
        const QSignalBlocker block(SampleSizeBox);
        SampleSizeBox->setCurrentIndex(4);
    }
    CharsetBox->setCurrentIndex(1);
    FFontSampleSize = 32;
    FCharMapSize = 12;
    FPopupCharSize = 32;

    // Nothing about the settings is ever reported, and the list is loaded
    // whatever the read met.
    try {
        MainFormSettings window(this);
        Settings::read(SettingsPath::defaultPath(), window);
    } catch (const std::exception &) {
    }
    TitleBarKeeper::watch(this);

    loadFontList();
}

void TMainForm::FormDestroy()
{
    try {
        const MainFormSettings window(this);
        Settings::write(SettingsPath::defaultPath(), window);
    } catch (const std::exception &) {
    }
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    // Every way of closing the window ends the run, whatever other windows
    // (the help viewer) are still open. A printout in progress ends after
    // its current row, before the window goes.
    Printing.cancel();
    e->accept();
    QCoreApplication::quit();
}

// ----------------------------------------------------------- shell commands

void TMainForm::ExitItemClick()
{
    close();
}

void TMainForm::ToolsPanelItemClick()
{
    ToolsPanelItem->setChecked(!ToolsPanelItem->isChecked());
    ToolBarShowItem->setChecked(ToolsPanelItem->isChecked());
    ToolBar->setVisible(ToolsPanelItem->isChecked());
}

// A pane toggle: the item and its context-menu twin flip together; shown
// again, the pane comes back under its splitter with the height it had,
// and the area above it takes the rest.
void TMainForm::togglePane(QAction *item, QAction *twin, QWidget *above, PaneSplitter *splitter)
{
    item->setChecked(!item->isChecked());
    twin->setChecked(item->isChecked());
    if (item->isChecked()) {
        above->hide();
        splitter->pane()->show();
        splitter->bar()->show();
        above->show();
        splitter->setPaneHeight(splitter->paneHeight());
    } else {
        splitter->bar()->hide();
        splitter->pane()->hide();
    }
}

void TMainForm::CharMapItemClick()
{
    togglePane(CharMapItem, CharMapPopupItem, AllFontsBox, SubSplitter);
}

void TMainForm::FontSampleItemClick()
{
    togglePane(FontSampleItem, FontSamplePopupItem, SubPanel, MainSplitter);
}

void TMainForm::AlwaysOnTopItemClick()
{
    AlwaysOnTopItem->setChecked(!AlwaysOnTopItem->isChecked());
    // Changing the flag re-creates the native window; bring back where it was.
    const QRect bounds = geometry();
    const Qt::WindowStates state = windowState();
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, AlwaysOnTopItem->isChecked());
    setGeometry(bounds);
    setWindowState(state);
    if (shown)
        show();
}

// ----------------------------------------------------- display parameters

FontStyle TMainForm::styleFlags() const
{
    return {BoldItem->isChecked(), ItalicItem->isChecked(), UnderlineItem->isChecked(),
            StrikeOutItem->isChecked()};
}

FontSpec TMainForm::sampleFont(const QString &family, int size) const
{
    return FontSpec::sample(family, size, FCharset, styleFlags());
}

void TMainForm::SampleTextEditChange()
{
    FSampleText = SampleTextEdit->text();
    repaintList();
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
}

void TMainForm::SampleSizeBoxChange()
{
    if (const auto size = parseInteger(SampleSizeBox->currentText()))
        FSampleSize = *size;
    remeasureList();
    repaintList();
}

void TMainForm::CharsetBoxChange()
{
    FCharset = CharsetTable::codeForRow(CharsetBox->currentIndex());
    remeasureList();
    repaintList();
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
}

void TMainForm::toggleStyle(QAction *item, QToolButton *button)
{
    item->setChecked(!item->isChecked());
    button->setChecked(item->isChecked());
    RefreshAllViews();
}

void TMainForm::BoldItemClick() { toggleStyle(BoldItem, BoldButton); }
void TMainForm::ItalicItemClick() { toggleStyle(ItalicItem, ItalicButton); }
void TMainForm::UnderlineItemClick() { toggleStyle(UnderlineItem, UnderlineButton); }
void TMainForm::StrikeOutItemClick() { toggleStyle(StrikeOutItem, StrikeoutButton); }

void TMainForm::RefreshAllViews()
{
    remeasureList();
    repaintList();
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
}

// ---------------------------------------------------------------- font list

QString TMainForm::currentFont() const
{
    return FontListContent::current(*AllFontsBox);
}

void TMainForm::repaintList()
{
    AllFontsBox->repaintNow();
}

void TMainForm::remeasureList()
{
    AllFontsBox->remeasure();
    emit viewRefreshed(QStringLiteral("Measure"));
}

void TMainForm::setSelectedFontsEnabled()
{
    SelectedFontsItem->setEnabled(AllFontsBox->selCount() > 0);
    SelectedFontsButton->setEnabled(SelectedFontsItem->isEnabled());
}

// `countText` has a %1 for the number of entries.
void TMainForm::refillList(const QStringList &entries, const QString &countText)
{
    FontListContent::fill(*AllFontsBox, entries);
    StatusPanel1->setText(AllFontsBox->itemText(0));
    StatusPanel0->setText(countText.arg(AllFontsBox->count()));
    updateFontFileItems();
}

void TMainForm::loadFontList()
{
    refillList(FontListContent::installed(), foundText());
}

void TMainForm::UpdateFontsItemClick()
{
    // fontconfig reads its folders again: fonts installed or removed since
    // are in the list or gone.
    FontSystem::instance().reloadFonts();
    loadFontList();
    CharsPaintBox->repaintNow();
    FontPaintBox->repaintNow();
}

void TMainForm::AllFontsItemClick()
{
    loadFontList();
    CharsPaintBox->repaintNow();
    FontPaintBox->repaintNow();
    setSelectedFontsEnabled();
    AllFontsItem->setEnabled(false);
    AllFontsButton->setEnabled(false);
}

void TMainForm::SelectedFontsItemClick()
{
    // With nothing selected (a re-measure clears the selection but leaves
    // the command enabled) narrowing would empty the list: keep it as it is.
    if (AllFontsBox->selCount() == 0) {
        setSelectedFontsEnabled();
        return;
    }
    refillList(FontListContent::selected(*AllFontsBox), selectedText());

    CharsPaintBox->repaintNow();
    FontPaintBox->repaintNow();
    setSelectedFontsEnabled();
    AllFontsItem->setEnabled(true);
    AllFontsButton->setEnabled(true);
}

void TMainForm::AllFontsBoxClick()
{
    StatusPanel1->setText(currentFont());
    // Rendering goes on while the views paint: a row waits only for its own
    // glyphs and those handed over before them, so the first rows are
    // painted while helpers still render the last, and the map's after.
    const FontSystem::Batch batch;
    prepareViews(batch);
    // The pane, the map and the list's new rows in one paint: each repaint
    // of its own would copy the window to the screen again.
    FontPaintBox->update();
    if (CharsPaintBox->isVisible())
        CharsPaintBox->repaintNow();
    else
        FontPaintBox->repaintNow();
    setSelectedFontsEnabled();
    updateFontFileItems();
}

// What they will draw is rendered on several threads at once, rather than
// view after view.
void TMainForm::prepareViews(const FontSystem::Batch &)
{
    AllFontsBox->prepareVisibleRows();
    const QString font = currentFont();
    if (!font.isEmpty()) {
        Canvas &canvas = FontPaintBox->canvas();
        canvas.beginGathering(FontPaintBox->rect(), FontPaintBox->width());
        SamplePane::paint(canvas, sampleFont(font, FFontSampleSize), FSampleText);
        canvas.endGathering();
    }
    const CharMapPane::MapFont map = mapFont();
    const FontStyle style = AllFontsBox->canvas().font().style;
    if (const std::optional<CharGrid> grid = charMapPane().prepare(map, style))
        m_preparedMap = PreparedMap{map, style, *grid};
}

// fontconfig's rules for drawing a family cost a fifth of a millisecond
// with a desktop's configuration, a row each: those of the rows a page above
// and below are looked up on another thread, for the next Page Up or Down.
void TMainForm::lookAheadOfList()
{
    const auto [first, last] = AllFontsBox->rowsInView();
    if (first < 0)
        return;
    const int page = last - first + 1;
    QStringList families;
    for (int i = std::max(0, first - page); i < std::min(AllFontsBox->count(), last + 1 + page); ++i)
        if (i < first || i > last)
            families.append(AllFontsBox->itemText(i));
    FontSystem::instance().lookAhead(families, styleFlags());
}

void TMainForm::AllFontsBoxMeasureItem(int index, int &height)
{
    height = FontRow::measure(AllFontsBox->canvas(),
                              sampleFont(AllFontsBox->itemText(index), FSampleSize), FSampleText);
}

void TMainForm::DrawItem(int index, const QRect &rect)
{
    const QString entry = AllFontsBox->itemText(index);
    const FontRow row(rect, HeaderControl->sectionSize(0), HeaderControl->sectionSize(1));
    row.draw(AllFontsBox->canvas(), entry, sampleFont(entry, FSampleSize), FSampleText,
             OpenedFonts::instance().label(entry));
}

void TMainForm::HeaderControlSectionResize()
{
    repaintList();
}

// ------------------------------------------------------- font sample pane

void TMainForm::FontPaintBoxPaint()
{
    emit viewRefreshed(QStringLiteral("FontSample"));
    const QString font = currentFont();
    // A screen reader reads the pane as what it shows.
    const QString shown = font.isEmpty() ? QString() : FontRow::sampleText(font, FSampleText);
    if (FontPaintBox->accessibleName() != shown)
        FontPaintBox->setAccessibleName(shown);
    SamplePane::paint(FontPaintBox->canvas(),
                      font.isEmpty() ? std::nullopt : std::optional(sampleFont(font, FFontSampleSize)),
                      FSampleText);
}

// ----------------------------------------------------------- character map

CharMapPane TMainForm::charMapPane() const
{
    return CharMapPane({CharMap, CharsPaintBox, CharPaintBox, CharPanel, CharLabel, MainPanel});
}

CharMapPane::MapFont TMainForm::mapFont() const
{
    return {currentFont(), FCharMapSize, FCharset};
}

void TMainForm::CharsPaintBoxPaint()
{
    emit viewRefreshed(QStringLiteral("CharMap"));
    const CharMapPane::MapFont map = mapFont();
    const FontStyle style = AllFontsBox->canvas().font().style;
    std::optional<CharGrid> prepared;
    if (m_preparedMap && m_preparedMap->font == map && m_preparedMap->style == style)
        prepared = m_preparedMap->grid;
    m_preparedMap.reset();
    charMapPane().paint(map, style, CharsPaintBox->hasFocus() ? std::optional(FCurrentCode) : std::nullopt,
                        prepared);
}

void TMainForm::RefreshAfterScroll()
{
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
    if (CharLabel->isVisible()) {
        emit viewRefreshed(QStringLiteral("CharLabel"));
        CharLabel->repaint();
    }
}

void TMainForm::CharsPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    // The cell pressed on becomes the current one.
    if (const auto code = charMapPane().magnify(QPoint(x, y), mapFont(), FPopupCharSize,
                                                [this] { RefreshAfterScroll(); }))
        CharsPaintBoxSelectCell(*code);
}

void TMainForm::CharsPaintBoxMouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    FMouseX = x;
    FMouseY = y;
    if (charMapPane().magnifierShown())
        CharsPaintBoxMouseDown(Qt::LeftButton, shift, x, y);
}

void TMainForm::CharsPaintBoxMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    charMapPane().hideMagnifier();
    FontPaintBox->repaintNow();
}

void TMainForm::CharsPaintBoxDblClick()
{
    insertPick(charMapPane().pick(QPoint(FMouseX, FMouseY), mapFont()));
}

void TMainForm::insertPick(const QString &pick)
{
    // Replaces the selection without taking the focus; the change handler
    // then repaints the views.
    if (!pick.isEmpty())
        SampleTextEdit->insert(pick);
}

void TMainForm::CharsPaintBoxSelectCell(int code)
{
    code = CharCursor::clampCode(code);
    if (code == FCurrentCode)
        return;
    FCurrentCode = code;
    if (CharsPaintBox->hasFocus())
        CharsPaintBox->update();
    CharsPaintBox->currentCellChanged();
}

bool TMainForm::CharsPaintBoxKeyDown(int key, Qt::KeyboardModifiers shift, bool autoRepeat)
{
    if (currentFont().isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = shift & ~Qt::KeypadModifier;
    if (key == Qt::Key_Space && mods == Qt::ShiftModifier) {
        // The keyboard's form of holding the left button; a held key
        // repeats, and the magnifier is shown once.
        if (!autoRepeat) {
            m_keyMagnifier = true;
            charMapPane().magnifyCell(FCurrentCode, mapFont(), FPopupCharSize, [this] { RefreshAfterScroll(); });
        }
        return true;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        insertPick(charMapPane().pickCell(FCurrentCode, mapFont()));
        return true;
    }
    // Shift may still be down from Shift+Space: it moves all the same.
    const std::optional<int> to = CharCursor::move(FCurrentCode, key, mods & ~Qt::ShiftModifier,
                                                   charMapPane().pageRows());
    if (!to)
        return false;
    CharsPaintBoxSelectCell(*to);
    charMapPane().showCell(FCurrentCode);
    // With Shift+Space held the magnifier goes along, as in a drag.
    if (m_keyMagnifier && charMapPane().magnifierShown())
        charMapPane().magnifyCell(FCurrentCode, mapFont(), FPopupCharSize, [this] { RefreshAfterScroll(); });
    return true;
}

bool TMainForm::CharsPaintBoxKeyUp(int key, Qt::KeyboardModifiers shift, bool autoRepeat)
{
    if (autoRepeat || !m_keyMagnifier || (key != Qt::Key_Space && key != Qt::Key_Shift))
        return false;
    m_keyMagnifier = false;
    CharsPaintBoxMouseUp(Qt::LeftButton, shift, 0, 0);
    return true;
}

void TMainForm::CharsPaintBoxFocusLost()
{
    // The key's release goes elsewhere now: take the magnifier down.
    if (m_keyMagnifier) {
        m_keyMagnifier = false;
        CharsPaintBoxMouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
    }
}

// ------------------------------------------------------ printing, dialogs

void TMainForm::PrintFontsItemClick()
{
    FontPrintout::Input input;
    input.entries = AllFontsBox->items();
    input.charsetCaption = CharsetBox->currentText();
    input.sampleSize = FSampleSize;
    input.charset = FCharset;
    input.sampleText = FSampleText;
    input.style = styleFlags();
    Printing.printFonts(input);
}

void TMainForm::PrinterSetupItemClick()
{
    Printing.printerSetup();
}

void TMainForm::OptionsItemClick()
{
    if (!OptionsForm)
        OptionsForm = new TOptionsForm(this);
    PaneSizes sizes{FCharMapSize, FFontSampleSize, FPopupCharSize};
    OptionsForm->setSizes(sizes);
    if (OptionsForm->exec() != QDialog::Accepted)
        return;
    sizes = OptionsForm->sizesFrom(sizes);
    FCharMapSize = sizes.charMap;
    FFontSampleSize = sizes.fontSample;
    FPopupCharSize = sizes.popupChar;
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
}

void TMainForm::ContentsItemClick()
{
    HelpAccess::jump(*m_help, QStringLiteral("main"));
}

void TMainForm::AboutItemClick()
{
    if (!AboutBox)
        AboutBox = new TAboutBox(this);
    AboutBox->exec();
}
