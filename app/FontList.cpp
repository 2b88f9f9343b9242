#include "FontList.h"

#include "app/MainFormSettings.h"
#include "app/TitleBarKeeper.h"
#include "charmap/CharMapPane.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/FontPropertiesDialog.h"
#include "dialogs/HelpAccess.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/OptionsUnit.h"
#include "fontfiles/OpenedFonts.h"
#include "fontlist/CharsetTable.h"
#include "fontlist/FindBox.h"
#include "fontlist/FontListContent.h"
#include "fontlist/FontRow.h"
#include "fontlist/IntegerParse.h"
#include "fontlist/SamplePane.h"
#include "text/FontSystem.h"
#include "platform/FlowToolBar.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "platform/PaneSplitter.h"
#include "platform/WindowFlag.h"
#include "settings/Settings.h"
#include "settings/SettingsPath.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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

    // The rows' own-script samples ask it at the first paint.
    FontSystem::instance().buildCoverageAhead();
    narrowing().loadAll();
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

// A pane toggle: the item and its context-menu twin flip together.
void TMainForm::togglePane(QAction *item, QAction *twin, PaneSplitter *splitter)
{
    item->setChecked(!item->isChecked());
    twin->setChecked(item->isChecked());
    splitter->setPaneShown(item->isChecked());
}

void TMainForm::CharMapItemClick()
{
    togglePane(CharMapItem, CharMapPopupItem, SubSplitter);
}

void TMainForm::FontSampleItemClick()
{
    togglePane(FontSampleItem, FontSamplePopupItem, MainSplitter);
}

void TMainForm::OwnScriptItemClick()
{
    OwnScriptItem->setChecked(!OwnScriptItem->isChecked());
    m_ownScript.setEnabled(OwnScriptItem->isChecked());
    repaintList();
    FontPaintBox->repaintNow();
}

void TMainForm::AlwaysOnTopItemClick()
{
    AlwaysOnTopItem->setChecked(!AlwaysOnTopItem->isChecked());
    WindowFlag::set(this, Qt::WindowStaysOnTopHint, AlwaysOnTopItem->isChecked());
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
    narrowing().sampleTextChanged();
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

// The fonts read after the window opened: the interface font resolves to its
// face now, and the list holds every family.
void TMainForm::fontsArrived()
{
    const QFont uiFont = FontSystem::instance().qfont(FontSpec::interfaceFont(), m_measureCanvas.dpiY());
    QApplication::setFont(uiFont);
    setFont(uiFont);
}

void TMainForm::UpdateFontsItemClick()
{
    // fontconfig reads its folders again: fonts installed or removed since
    // are in the list or gone.
    FontSystem::instance().reloadFonts();
    narrowing().loadAll();
    CharsPaintBox->repaintNow();
    FontPaintBox->repaintNow();
}

void TMainForm::AllFontsItemClick()
{
    narrowing().showAll();
}

void TMainForm::SelectedFontsItemClick()
{
    narrowing().showSelected();
}

void TMainForm::SampleFontsItemClick()
{
    narrowing().toggleSampleFonts(FSampleText);
}

void TMainForm::ListBoxChangeItemClick()
{
    FontFinder->open();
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
    if (const QString font = currentFont(); !font.isEmpty())
        SamplePane::prepare(*FontPaintBox, sampleFont(font, FFontSampleSize), FSampleText, &m_ownScript);
    charMapPane().prepare(mapFont(), AllFontsBox->canvas().font().style);
}

// fontconfig's rules for drawing a family cost a fifth of a millisecond
// with a desktop's configuration, a row each: those of the rows a page above
// and below are looked up on another thread, for the next Page Up or Down.
void TMainForm::lookAheadOfList()
{
    FontSystem::instance().lookAhead(FontListContent::aroundView(*AllFontsBox), styleFlags());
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
             OpenedFonts::instance().label(entry), &m_ownScript);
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
    SamplePane::paint(*FontPaintBox,
                      font.isEmpty() ? std::nullopt : std::optional(sampleFont(font, FFontSampleSize)),
                      FSampleText, &m_ownScript);
}

// ------------------------------------------------------ printing, dialogs

void TMainForm::FontPropertiesItemClick()
{
    if (const QString font = currentFont(); !font.isEmpty()) {
        FontPropertiesDialog dialog(sampleFont(font, FSampleSize), this);
        connect(&dialog, &FontPropertiesDialog::characterPicked, this, &TMainForm::insertPick);
        dialog.exec();
    }
}

void TMainForm::PrintFontsItemClick()
{
    FontPrintout::Input input;
    input.entries = AllFontsBox->items();
    input.charsetCaption = CharsetBox->currentText();
    input.sampleSize = FSampleSize;
    input.charset = FCharset;
    input.sampleText = FSampleText;
    input.style = styleFlags();
    input.ownSample = [this](const QString &family, const QString &text) {
        return m_ownScript.replacement(family, text);
    };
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
    if (!OptionsForm->edit(sizes))
        return;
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
