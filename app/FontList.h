#pragma once

#include "charmap/CharMapBox.h"
#include "charmap/CharMapPane.h"
#include "fontlist/ListNarrowing.h"
#include "fontlist/OwnScriptSample.h"
#include "platform/Canvas.h"
#include "text/FontSystem.h"
#include "platform/ElidedLabel.h"
#include "platform/SampleLabel.h"
#include "printing/FontPrinting.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>

class QAction;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTimer;
class QFrame;
class QToolButton;
class OwnerDrawListBox;
class PaintBox;
class SampleSectionFit;

class PaneSplitter;
class FlowToolBar;
class HelpViewer;
class TOptionsForm;
class TAboutBox;
class FindBox;

// The main window. Handlers keep their given names; each takes no sender
// (none reads it) and returns nothing.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Display parameters.
    QString FSampleText;
    int FSampleSize = 12;
    std::uint8_t FCharset = 1;
    int FFontSampleSize = 32;
    int FCharMapSize = 12;
    int FPopupCharSize = 32;
    int FMouseX = 0;
    int FMouseY = 0;
    // The map's current cell, which the keyboard moves and picks.
    int FCurrentCode = 32;

    // The dialogs the application created after this window; set by main.
    TOptionsForm *OptionsForm = nullptr;
    TAboutBox *AboutBox = nullptr;

    // The printer object of the run with its print and printer setup dialogs.
    FontPrinting Printing;

    // Creation and destruction (settings).
    void FormCreate();
    void FormDestroy();

    // Shell commands.
    void ExitItemClick();
    void ToolsPanelItemClick();
    void CharMapItemClick();
    void FontSampleItemClick();
    void AlwaysOnTopItemClick();

    // Display parameters.
    void SampleTextEditChange();
    void SampleSizeBoxChange();
    void CharsetBoxChange();
    void BoldItemClick();
    void ItalicItemClick();
    void UnderlineItemClick();
    void StrikeOutItemClick();

    // Font list.
    void UpdateFontsItemClick();
    void AllFontsItemClick();
    void SelectedFontsItemClick();
    void SampleFontsItemClick();
    void OwnScriptItemClick();
    void ListBoxChangeItemClick();
    void AllFontsBoxClick();
    void AllFontsBoxMeasureItem(int index, int &height);
    void DrawItem(int index, const QRect &rect);
    void HeaderControlSectionResize();

    // Font sample pane and character map.
    void FontPaintBoxPaint();
    void CharsPaintBoxPaint();
    void CharsPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CharsPaintBoxMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void CharsPaintBoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CharsPaintBoxDblClick();
    bool CharsPaintBoxKeyDown(int key, Qt::KeyboardModifiers shift, bool autoRepeat);
    bool CharsPaintBoxKeyUp(int key, Qt::KeyboardModifiers shift, bool autoRepeat);
    void CharsPaintBoxSelectCell(int code);
    void CharsPaintBoxFocusLost();

    // Font files: opened for the run, installed, removed.
    void OpenFontFileItemClick();
    void InstallFontItemClick();
    void RemoveFontItemClick();
    // Opens the files, shows all fonts with their families and makes the
    // first the current row; throws QuorvelError naming those that cannot
    // be opened.
    void openFontFiles(const QStringList &paths);
    // Fonts installed or removed while the program runs, read afresh: a
    // list showing all fonts follows, its caret family, top row and
    // selection kept where they are still there; a list showing a
    // selection stays as it is until All Fonts or Update Fonts.
    void followFonts(const std::shared_ptr<FontSystem::FreshFonts> &fresh);
    // Install Font and Remove Font enabled for the current row, or their
    // status tips saying why not.
    void updateFontFileItems();

    // Printing, dialogs and help.
    void FontPropertiesItemClick();
    void PrintFontsItemClick();
    void PrinterSetupItemClick();
    void OptionsItemClick();
    void ContentsItemClick();
    void AboutItemClick();

    // The current font: the entry of the list's caret row ("" when empty).
    QString currentFont() const;
    // The sample font rule for family N at size S points.
    FontSpec sampleFont(const QString &family, int size) const;
    FontStyle styleFlags() const;

    // Controls.
    FlowToolBar *ToolBar = nullptr;
    QLineEdit *SampleTextEdit = nullptr;
    QComboBox *SampleSizeBox = nullptr;
    QComboBox *CharsetBox = nullptr;
    QToolButton *BoldButton = nullptr;
    QToolButton *ItalicButton = nullptr;
    QToolButton *UnderlineButton = nullptr;
    QToolButton *StrikeoutButton = nullptr;
    QToolButton *SelectedFontsButton = nullptr;
    QToolButton *AllFontsButton = nullptr;
    QToolButton *PrintButton = nullptr;
    QWidget *MainPanel = nullptr;
    PaneSplitter *MainSplitter = nullptr;    // holds SubPanel, FontSampleSplitter, FontSample
    QWidget *SubPanel = nullptr;
    PaneSplitter *SubSplitter = nullptr;     // holds the list area, CharMapSplitter, CharMap
    QHeaderView *HeaderControl = nullptr;
    SampleSectionFit *SampleSection = nullptr;   // the Sample section's stretch
    OwnerDrawListBox *AllFontsBox = nullptr;
    QScrollArea *CharMap = nullptr;
    CharMapBox *CharsPaintBox = nullptr;
    QFrame *FontSample = nullptr;
    PaintBox *FontPaintBox = nullptr;
    QFrame *CharPanel = nullptr;
    SampleLabel *CharLabel = nullptr;
    PaintBox *CharPaintBox = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanel0 = nullptr;
    ElidedLabel *StatusPanel1 = nullptr;

    // Menus and their items.
    QMenu *FileMenu = nullptr, *ViewMenu = nullptr, *StyleMenu = nullptr, *HelpMenu = nullptr;
    QAction *OpenFontFileItem = nullptr, *InstallFontItem = nullptr, *RemoveFontItem = nullptr;
    QAction *UpdateFontsItem = nullptr, *AlwaysOnTopItem = nullptr, *FontPropertiesItem = nullptr, *PrintFontsItem = nullptr,
            *PrinterSetupItem = nullptr, *ExitItem = nullptr;
    QAction *ToolsPanelItem = nullptr, *CharMapItem = nullptr, *FontSampleItem = nullptr,
            *SelectedFontsItem = nullptr, *AllFontsItem = nullptr, *SampleFontsItem = nullptr,
            *OwnScriptItem = nullptr, *OptionsItem = nullptr;
    QAction *BoldItem = nullptr, *ItalicItem = nullptr, *UnderlineItem = nullptr,
            *StrikeOutItem = nullptr;
    QAction *ContentsItem = nullptr, *AboutItem = nullptr;
    QMenu *ToolBarPopupMenu = nullptr, *ListBoxPopupMenu = nullptr, *CharMapMenu = nullptr,
          *FontSampleMenu = nullptr;
    QAction *ToolBarShowItem = nullptr, *ListBoxChangeItem = nullptr, *ListBoxPropertiesItem = nullptr, *CharMapPopupItem = nullptr,
            *OptionsCMItem = nullptr, *FontSamplePopupItem = nullptr, *OptionsFSItem = nullptr;

    HelpViewer *helpViewer() const { return m_help; }

    // The find box over the list (ListBoxChangeItem), and the pause after
    // the last change of the sample text before the list narrowed to the
    // fonts that have it follows.
    FindBox *FontFinder = nullptr;
    QTimer *SampleFontsTimer = nullptr;

signals:
    // Emitted as each view's paint handler runs, for tests that check the
    // order in which views refresh: "FontList" (per list repaint),
    // "FontSample", "CharMap", "CharLabel", "Measure" (per re-measure).
    void viewRefreshed(const QString &view);

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildPanes();
    void buildStatusBar();
    void buildContextMenus();
    void fitTextWidths();
    void RefreshAllViews();
    // What the list shows; the font file handlers refill it themselves.
    ListNarrowing &narrowing() { return *m_narrowing; }
    static QString foundText() { return ListNarrowing::foundText(); }
    void refillList(const QStringList &entries, const QString &countText, const QString &caret = {})
    {
        narrowing().refill(entries, countText, caret);
    }
    // The list showing all fonts again, the caret on the family when it is
    // there and the rows around it in view; the views follow.
    void showFamily(const QString &family);
    // The installed fonts read after the window opened: the interface font
    // resolves to its face now.
    void fontsArrived();
    CharMapPane &charMapPane() { return *m_charMap; }
    CharMapPane::MapFont mapFont() const;
    // Renders ahead, within `batch`, what the list, the pane and the map are
    // about to draw for a new font.
    void prepareViews(const FontSystem::Batch &batch);
    void setSelectedFontsEnabled() { narrowing().updateSelectedFonts(); }
    void repaintList();
    void lookAheadOfList();
    void remeasureList();
    void toggleStyle(QAction *item, QToolButton *button);
    void togglePane(QAction *item, QAction *twin, PaneSplitter *splitter);
    // Repaints the sample pane, the grid and the magnifier label after the
    // magnifier scrolled the map.
    void RefreshAfterScroll();
    // The toolbar and menu pictures drawn again in the theme's colours.
    void recolourPictures();
    // Inserts a picked character at the sample text's caret, replacing the
    // selection, without taking the focus; nothing for "".
    void insertPick(const QString &pick);

    std::optional<CharMapPane> m_charMap;   // made with the panes

    std::optional<ListNarrowing> m_narrowing;   // made with the panes
    OwnScriptSample m_ownScript;   // what a face lacking the sample shows
    Canvas m_measureCanvas;   // not used for drawing
    HelpViewer *m_help = nullptr;
};
