#pragma once

#include "fontlist/SampleCoverage.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class ElidedLabel;
class FindBox;
class OwnerDrawListBox;
class QAbstractButton;
class QAction;
class QLabel;
class QTimer;

// What the font list shows and the commands that change it: every installed
// family (All Fonts), the selected rows (Selected Fonts Only), the families
// that have the sample text (Fonts That Have the Sample Text, which follows
// the text once typing pauses), or what the find box narrowed it to. A list
// narrowed any way stays until All Fonts: the commands' enabled and check
// states say what the list shows. The window owns the widgets; this acts on
// them and keeps the character sets the sample text is looked up in.
class ListNarrowing {
public:
    struct Widgets {
        OwnerDrawListBox *list = nullptr;
        QLabel *countPanel = nullptr;     // "Found N font(s)", "Selected N font(s)"
        ElidedLabel *currentPanel = nullptr;   // the caret row's family
        QAction *allFonts = nullptr;
        QAbstractButton *allFontsButton = nullptr;
        QAction *selectedFonts = nullptr;
        QAbstractButton *selectedFontsButton = nullptr;
        QAction *sampleFonts = nullptr;
        FindBox *finder = nullptr;
        QTimer *samplePause = nullptr;    // from the last change of the sample text
    };

    // What the window does as the list changes.
    struct Follow {
        // The views that show the caret row's family, repainted.
        std::function<void()> caretViews;
        // After every refill, with the caret on its new row.
        std::function<void()> refilled;
        // The text the list is narrowed to once typing pauses.
        std::function<QString()> sampleText;
        // The installed fonts read after the window opened (their read
        // outlasted its bound), before the list is loaded with them.
        std::function<void()> fontsArrived;
    };

    // Takes over the find box's and the pause's events.
    ListNarrowing(const Widgets &w, Follow follow);
    ListNarrowing(const ListNarrowing &) = delete;
    ListNarrowing &operator=(const ListNarrowing &) = delete;

    // The count panel's texts; %1 is the number of entries.
    static QString foundText() { return QStringLiteral("Found %1 font(s)"); }
    static QString selectedText() { return QStringLiteral("Selected %1 font(s)"); }
    // While fontconfig is still reading the installed fonts past the start:
    // the list is empty, and fills when the read ends.
    static QString readingText() { return QStringLiteral("Reading fonts..."); }

    // A refill ends the find box and the narrowing to the sample text; the
    // caret goes to `caret`'s row, or the first.
    void refill(const QStringList &entries, const QString &countText, const QString &caret = {});
    // Every installed family, the commands left as they are; while the
    // fonts are still being read, none, and all of them once they are.
    void loadAll();

    // All Fonts.
    void showAll();
    // Selected Fonts Only; with nothing selected (a re-measure clears the
    // selection but leaves the command enabled) the list stays as it is.
    void showSelected();
    // Fonts That Have the Sample Text: on, narrowed to `text`; off, all fonts.
    void toggleSampleFonts(const QString &text);
    // Narrowed to the families that have `text`, the caret kept on its
    // family when that is among them.
    void showCovering(const QString &text);
    // While the list follows the sample text, a change narrows it again
    // after the pause.
    void sampleTextChanged();

    // Selected Fonts Only enabled while rows are selected.
    void updateSelectedFonts();

private:
    // The find box narrowed the list or brought it back.
    void narrowed();
    // A narrowed list stays until All Fonts; it no longer follows the
    // sample text.
    void kept();
    void setAllFontsEnabled(bool enabled);

    Widgets m_w;
    Follow m_follow;
    SampleCoverage m_coverage;
    bool m_awaitingFonts = false;
};
