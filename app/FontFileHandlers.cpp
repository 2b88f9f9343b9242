/*
 * Runs the commands that open, install and remove font files, then brings the list, its caret and
 * the views in line with the result. Opening and installing end in showFamily(), which finds the
 * family by name in the full list. Removal goes by row number instead, as the name may be gone.
 * followFonts() saves the list's state, refills the list and restores what is still there.
 */
#include "FontList.h"

#include "fontfiles/FontFileDialog.h"
#include "fontlist/FontListContent.h"
#include "fontfiles/FontInstaller.h"
#include "fontfiles/FontRemoval.h"
#include "fontfiles/MessageBoxQuestions.h"
#include "fontfiles/OpenedFonts.h"
#include "platform/Errors.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

// The main window's font file commands, each a short call into fontfiles/.

void TMainForm::showFamily(const QString &family)
{
    // All fonts come back first: a narrowed list may lack the family, and a row number found
    // before the refill could be wrong after it.
    AllFontsItemClick();
    const int row = AllFontsBox->items().indexOf(family);
    if (row < 0)
        return;
    AllFontsBox->setItemIndex(row);
    const auto [first, last] = AllFontsBox->rowsInView();
    // Scrolls only when the row is out of view, so a list already showing it stays still.
    if (row < first || row > last)
        AllFontsBox->setTopIndex(row);
    AllFontsBoxClick();
}

void TMainForm::openFontFiles(const QStringList &paths)
{
    const OpenedFonts::Result opened = OpenedFonts::instance().open(paths);
    if (!opened.families.isEmpty())
        showFamily(opened.families.constFirst());
    // Thrown last, so one unreadable file does not keep the families that did open from being
    // shown.
    if (!opened.errors.isEmpty())
        throw QuorvelError(opened.errors.join(QLatin1Char('\n')));
}

void TMainForm::OpenFontFileItemClick()
{
    const QStringList files = FontFileDialog::pick(this);
    if (!files.isEmpty())
        openFontFiles(files);
}

void TMainForm::InstallFontItemClick()
{
    const QString family = currentFont();
    MessageBoxQuestions ask(this);
    if (FontInstaller::install(family, ask))
        showFamily(family);
}

void TMainForm::RemoveFontItemClick()
{
    const QString family = currentFont();
    // Read before the removal and the refill, either of which may change the caret.
    const int row = AllFontsBox->itemIndex();
    MessageBoxQuestions ask(this);
    if (!FontRemoval::remove(family, ask))
        return;
    // The caret stays where the row was.
    AllFontsItemClick();
    if (AllFontsBox->count() > 0) {
        // When the last of 10 rows goes, row 9 becomes min(9, 8) = 8, the new last row.
        AllFontsBox->setItemIndex(std::min(row, AllFontsBox->count() - 1));
        AllFontsBoxClick();
    }
}

void TMainForm::followFonts(const std::shared_ptr<FontSystem::FreshFonts> &fresh)
{
    // All Fonts is disabled while the list shows all fonts.
    if (AllFontsItem->isEnabled()) {
        FontSystem::instance().takeFonts(fresh);
        RefreshAllViews();
        return;
    }
    // The state is kept as family names, because row numbers shift when families come or go. The
    // caret's row number serves only when its family is gone.
    const QString caret = currentFont();
    const int caretRow = AllFontsBox->itemIndex();
    const QString top = AllFontsBox->count() > 0 ? AllFontsBox->itemText(AllFontsBox->topIndex()) : QString();
    const QStringList selected = FontListContent::selected(*AllFontsBox);
    FontSystem::instance().takeFonts(fresh);
    refillList(FontListContent::installed(), foundText());
    const QStringList items = AllFontsBox->items();
    // Without rows the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (items.isEmpty())
        return;
    const int row = int(items.indexOf(caret));
    // A caret on row 12 whose family is gone lands on row 9 of a list now 10 long; a row of -1
    // becomes 0.
    AllFontsBox->setItemIndex(row >= 0 ? row : std::clamp(caretRow, 0, int(items.size()) - 1));
    for (const QString &family : selected)
        if (const int i = int(items.indexOf(family)); i >= 0)
            AllFontsBox->setSelected(i, true);
    // Set after the caret and the selection, so the old top row wins over any scrolling they
    // cause.
    if (const int t = int(items.indexOf(top)); t >= 0)
        AllFontsBox->setTopIndex(t);
    StatusPanel1->setText(currentFont());
    setSelectedFontsEnabled();
    updateFontFileItems();
    repaintList();
    FontPaintBox->repaintNow();
    CharsPaintBox->repaintNow();
}

void TMainForm::updateFontFileItems()
{
    const QString family = currentFont();
    const auto set = [](QAction *item, const QString &refusal, const char *what) {
        // An empty refusal means the command is allowed; otherwise its text says why not.
        item->setEnabled(refusal.isEmpty());
        item->setStatusTip(refusal.isEmpty() ? QString::fromUtf8(what) : refusal);
    };
    set(InstallFontItem, FontInstaller::refusal(family), "Copy the font's files into your font folder");
    set(RemoveFontItem, FontRemoval::refusal(family), "Move the font's files to the trash");
}
