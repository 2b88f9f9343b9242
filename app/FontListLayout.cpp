/*
 * Builds the main window: the constructor calls one builder per area in an order set by who needs
 * whose widgets. Menu actions come first because toolbar buttons link to them, and the status
 * bar's labels precede the panes that write to them. User events reach the form's handlers through
 * Commands::bind, through signal connections, or through callback members on the custom widgets.
 * The pane builder ends by handing groups of widget pointers to the list narrowing and character
 * map helpers, which work on the same widgets as the form. After construction, font and palette
 * changes lead back here to refit widths and redraw pictures.
 */
#include "FontList.h"
#include "app/SampleSectionFit.h"

#include "dialogs/HelpAccess.h"
#include "dialogs/HelpViewer.h"
#include "fontfiles/FileDrop.h"
#include "fontfiles/FontFolderWatcher.h"
#include "fontlist/CharsetTable.h"
#include "fontlist/FindBox.h"
#include "platform/Application.h"
#include "platform/BevelPanel.h"
#include "platform/FitWidth.h"
#include "platform/Commands.h"
#include "platform/FlowToolBar.h"
#include "text/FontSystem.h"
#include "platform/LinkedButton.h"
#include "platform/MenuRouter.h"
#include "platform/OwnerDrawListBox.h"
#include "platform/PaintBox.h"
#include "platform/PaneSplitter.h"
#include "platform/TextLimitValidator.h"
#include "platform/ToolPicture.h"
#include "settings/LayoutDefaults.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

// The main window's construction: menus, context menus, toolbar, panes and
// status bar, with each control's object name and handler.

namespace {

// Layout values of the window, in pixels.
constexpr QSize LayoutClientSize(658, 354);
constexpr QPoint LayoutTopLeft(195, 109);
constexpr int ToolItemHeight = 22;
constexpr int HeaderHeight = 17;
constexpr int StatusBarHeight = 19;
constexpr int StatusPanel0Width = 100;
constexpr int SampleTextEditWidth = 185;
constexpr int SampleTextLimit = 32767;
constexpr int SampleSizeBoxWidth = 85;
constexpr int CharsetBoxWidth = 145;
// The count panel holds counts of up to five digits.
constexpr int LargestCount = 99999;
// The two header sections start at 300 + 350 = 650 pixels, which leaves 8 of the 658 pixels of
// client width.
constexpr int LayoutNameWidth = 300;
constexpr int LayoutSampleWidth = 350;
// The list follows the sample text once typing pauses this long.
constexpr int SampleFontsPauseMs = 300;

// The numbers are written out, with 2 left unused, so adding or dropping a name does not shift the
// values stored on the widgets.
enum HelpContext { MainFormHelp = 1, ToolBarHelp = 3, FontListHelp = 4, CharMapHelp = 5,
                   FontSampleHelp = 6, StatusBarHelp = 7 };

// The position in this table is the picture number used by addItem and setPicture: 0 to 3 are the
// style pictures, 4 and 5 the selected and all fonts pictures, 6 print and 7 contents. Inserting
// an entry in the middle would change the picture of every item after it.
const char *const PictureFiles[] = {":/bold.xpm",          ":/italic.xpm",   ":/underline.xpm",
                                    ":/strikeout.xpm",     ":/selectedfonts.xpm",
                                    ":/allfonts.xpm",      ":/print.xpm",    ":/contents.xpm"};

// Which picture an item or button shows, so a change of theme can draw it
// again in the new button text colour.
const char *const PictureProperty = "quorvelPicture";

// A negative index means no picture and gives an empty icon; any other index must be below the
// table's length, 8. The text colour is read at the moment of the call, so the icon does not
// follow a later theme change until it is made again.
QIcon picture(int index)
{
    return index < 0 ? QIcon()
                     : ToolPicture::icon(QString::fromLatin1(PictureFiles[index]),
                                         QApplication::palette().color(QPalette::ButtonText));
}

// A template because QAction and QToolButton both have setIcon but share no base class that
// declares it. The index is stored even when it is -1, so an item without a picture also carries
// the property and simply gets an empty icon again on a redraw.
template <typename T> void setPicture(T *target, int index)
{
    target->setProperty(PictureProperty, index);
    target->setIcon(picture(index));
}

// The number is kept as a dynamic property, so any widget can carry it without a subclass of its
// own.
void setHelpContext(QWidget *w, int context)
{
    w->setProperty("helpContext", context);
}

} // namespace

// ---------------------------------------------------------------- building

struct ItemDef {
    // The braces at each addItem call fill these fields by position, so reordering them would
    // break every call. The name becomes the action's object name.
    const char *name;
    const char *caption;
    // Written as {} where the item has no shortcut; addItem then leaves the action's shortcut and
    // its context untouched.
    QKeySequence shortcut;
    // Index into PictureFiles, or -1 for none.
    int picture;
    const char *hint;
};

// The menu is the action's parent and deletes it. The returned pointer is for the caller to keep,
// bind or pass through checkItem.
static QAction *addItem(QMenu *menu, const ItemDef &def)
{
    auto *a = new QAction(QString::fromUtf8(def.caption), menu);
    a->setObjectName(QString::fromLatin1(def.name));
    if (!def.shortcut.isEmpty()) {
        a->setShortcut(def.shortcut);
        // Routed by MenuRouter; Qt's own shortcut map must not act on it too.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    setPicture(a, def.picture);
    // Set for each item on its own, which overrides the application-wide choice of showing or
    // hiding menu icons. Items without a picture get false.
    a->setIconVisibleInMenu(def.picture >= 0);
    // Hints are kept but shown nowhere.
    a->setToolTip(QString::fromUtf8(def.hint));
    // A status tip with text would appear as a temporary message in the status bar and cover
    // StatusPanel0 and StatusPanel1 while the item is highlighted.
    a->setStatusTip(QString());
    menu->addAction(a);
    return a;
}

static void addLine(QMenu *menu, const char *name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

// Returns the action so that it can wrap addItem in one expression. Each call here comes before
// the item is bound, so setting the starting check mark cannot run the item's handler.
static QAction *checkItem(QAction *a, bool checked)
{
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

// Kept outside the unnamed namespace because Q_INIT_RESOURCE declares an external function; inside
// a namespace the declaration would name a different function and the link would fail.
static void initResources()
{
    // The pictures are compiled into a static library, which the linker
    // would otherwise leave out.
    Q_INIT_RESOURCE(resources);
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    // Must come before the window icon and the first menu picture, since both are loaded from
    // resource paths.
    initResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowIcon(QIcon(QStringLiteral(":/quorvel.xpm")));
    setHelpContext(this, MainFormHelp);
    // Set before the children exist, so that they inherit the font as they are added, and so that
    // fitTextWidths later measures in it.
    setFont(FontSystem::instance().qfont(FontSpec::interfaceFont(), m_measureCanvas.dpiY()));

    buildMenus();
    // The toolbar and the panes attach these menus to their widgets, so the menus have to exist
    // before either is built.
    buildContextMenus();
    buildToolBar();
    // The status bar first: the list's find box writes the count panel.
    buildStatusBar();
    buildPanes();
    // Needs the size box, the charset box and the count panel, which the toolbar and status bar
    // builders have made by now.
    fitTextWidths();
    new MenuRouter(this, menuBar());
    m_help = new HelpViewer(this);
    new HelpAccess(m_help, this);   // F1 anywhere in the program
    new FontFolderWatcher(this, [this](const auto &fresh) { followFonts(fresh); });
    new FileDrop(this, [this](const QStringList &files) { openFontFiles(files); });

    // Each call links a pair, so the chain runs sample text, size, charset, font list, character
    // map. It can be set only now: Qt requires both widgets of a pair to be in the same window,
    // and the toolbar and panes join this one at the end of buildPanes.
    setTabOrder(SampleTextEdit, SampleSizeBox);
    setTabOrder(SampleSizeBox, CharsetBox);
    setTabOrder(CharsetBox, AllFontsBox);
    setTabOrder(AllFontsBox, CharsPaintBox);

    // The layout size is that of the area below the menu bar, while QMainWindow counts the menu
    // bar in its own size. With a menu bar 22 pixels high the window becomes 354 + 22 = 376 pixels
    // high.
    resize(LayoutClientSize.width(), LayoutClientSize.height() + menuBar()->sizeHint().height());
    move(LayoutTopLeft);

    // Runs last, when all the widgets and both helpers exist.
    FormCreate();
}

// Makes all the items first and binds them afterwards, so no handler can run while a menu is half
// filled. The item pointers stored here are used again by the toolbar, by ListNarrowing and by
// recolourPictures.
void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    const auto menu = [&](const char *name, const char *caption) {
        QMenu *m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        // addItem stores the hint as the action's tooltip; with this off the menu does not pop it
        // up.
        m->setToolTipsVisible(false);
        return m;
    };
    const auto bind = [](QAction *a, void (TMainForm::*h)(), TMainForm *self) {
        Commands::bind(a, [self, h] { (self->*h)(); });
    };

    FileMenu = menu("FileMenu", "&File");
    // Ctrl+Shift+O, because plain Ctrl+O belongs to Strike Out in the Style menu.
    OpenFontFileItem = addItem(FileMenu, {"OpenFontFileItem", "&Open Font File...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), -1, "Open Font File"});
    InstallFontItem = addItem(FileMenu, {"InstallFontItem", "&Install Font", {}, -1, "Install Font"});
    RemoveFontItem = addItem(FileMenu, {"RemoveFontItem", "&Remove Font...", {}, -1, "Remove Font"});
    addLine(FileMenu, "MenuLine7");
    UpdateFontsItem = addItem(FileMenu, {"UpdateFontsItem", "&Update Fonts", QKeySequence(Qt::CTRL | Qt::Key_D), -1, "Update Fonts"});
    AlwaysOnTopItem = checkItem(addItem(FileMenu, {"AlwaysOnTopItem", "Always On &Top", QKeySequence(Qt::CTRL | Qt::Key_T), -1, "Always On Top"}), false);
    addLine(FileMenu, "MenuLine1");
    FontPropertiesItem = addItem(FileMenu, {"FontPropertiesItem", "&Font Properties...", {}, -1, "Font Properties"});
    PrintFontsItem = addItem(FileMenu, {"PrintFontsItem", "&Print Fonts...", QKeySequence(Qt::CTRL | Qt::Key_P), 6, "Print Shown Fonts"});
    PrinterSetupItem = addItem(FileMenu, {"PrinterSetupItem", "Printer &Setup...", {}, -1, "Printer Setup"});
    addLine(FileMenu, "MenuLine4");
    ExitItem = addItem(FileMenu, {"ExitItem", "E&xit", {}, -1, "Exit"});

    ViewMenu = menu("ViewMenu", "&View");
    ToolsPanelItem = checkItem(addItem(ViewMenu, {"ToolsPanelItem", "&Tools Panel", {}, -1, "Tools Panel"}), true);
    CharMapItem = checkItem(addItem(ViewMenu, {"CharMapItem", "Char &Map", {}, -1, "Char Map"}), true);
    FontSampleItem = checkItem(addItem(ViewMenu, {"FontSampleItem", "Font &Sample", {}, -1, "Font Sample"}), true);
    addLine(ViewMenu, "MenuLine2");
    SelectedFontsItem = addItem(ViewMenu, {"SelectedFontsItem", "S&elected Fonts Only", QKeySequence(Qt::CTRL | Qt::Key_S), 4, "Show Selected Fonts Only"});
    AllFontsItem = addItem(ViewMenu, {"AllFontsItem", "&All Fonts", QKeySequence(Qt::CTRL | Qt::Key_A), 5, "Show All Fonts"});
    SampleFontsItem = checkItem(addItem(ViewMenu, {"SampleFontsItem", "Fonts That &Have the Sample Text", {}, -1, "Show Fonts That Have the Sample Text"}), false);
    OwnScriptItem = checkItem(addItem(ViewMenu, {"OwnScriptItem", "Sam&ples in Each Font's Script", {}, -1, "Show a Font That Lacks the Sample Text in Its Own Script"}), true);
    // Both narrowing commands start disabled. Their enabled state is shared with ListNarrowing,
    // which receives the two items together with their toolbar buttons in buildPanes.
    SelectedFontsItem->setEnabled(false);
    AllFontsItem->setEnabled(false);
    SampleFontsTimer = new QTimer(this);
    SampleFontsTimer->setObjectName(QStringLiteral("SampleFontsTimer"));
    // A single-shot timer that is started again while running begins its wait anew. Started at 0,
    // 200 and 350 ms, it fires once, at 650 ms. The timer is only set up here and then handed to
    // ListNarrowing.
    SampleFontsTimer->setSingleShot(true);
    SampleFontsTimer->setInterval(SampleFontsPauseMs);
    addLine(ViewMenu, "MenuLine6");
    OptionsItem = addItem(ViewMenu, {"OptionsItem", "&Options...", {}, -1, ""});

    StyleMenu = menu("StyleMenu", "&Style");
    BoldItem = checkItem(addItem(StyleMenu, {"BoldItem", "&Bold", QKeySequence(Qt::CTRL | Qt::Key_B), 0, "Bold"}), false);
    ItalicItem = checkItem(addItem(StyleMenu, {"ItalicItem", "&Italic", QKeySequence(Qt::CTRL | Qt::Key_I), 1, "Italic"}), false);
    UnderlineItem = checkItem(addItem(StyleMenu, {"UnderlineItem", "Under&line", QKeySequence(Qt::CTRL | Qt::Key_U), 2, "Underline"}), false);
    StrikeOutItem = checkItem(addItem(StyleMenu, {"StrikeOutItem", "Strike &Out", QKeySequence(Qt::CTRL | Qt::Key_O), 3, "Strike Out"}), false);

    HelpMenu = menu("HelpMenu", "&?");
    ContentsItem = addItem(HelpMenu, {"ContentsItem", "&Contents", {}, 7, ""});
    addLine(HelpMenu, "MenuLine5");
    AboutItem = addItem(HelpMenu, {"AboutItem", "&About...", {}, -1, "About"});

    bind(OpenFontFileItem, &TMainForm::OpenFontFileItemClick, this);
    bind(InstallFontItem, &TMainForm::InstallFontItemClick, this);
    bind(RemoveFontItem, &TMainForm::RemoveFontItemClick, this);
    // Brings the font file items up to date each time the File menu is about to open, before the
    // user sees them. ListNarrowing gets the same function as a callback.
    connect(FileMenu, &QMenu::aboutToShow, this, [this] { updateFontFileItems(); });
    bind(UpdateFontsItem, &TMainForm::UpdateFontsItemClick, this);
    bind(AlwaysOnTopItem, &TMainForm::AlwaysOnTopItemClick, this);
    bind(FontPropertiesItem, &TMainForm::FontPropertiesItemClick, this);
    bind(PrintFontsItem, &TMainForm::PrintFontsItemClick, this);
    bind(PrinterSetupItem, &TMainForm::PrinterSetupItemClick, this);
    bind(ExitItem, &TMainForm::ExitItemClick, this);
    bind(ToolsPanelItem, &TMainForm::ToolsPanelItemClick, this);
    bind(CharMapItem, &TMainForm::CharMapItemClick, this);
    bind(FontSampleItem, &TMainForm::FontSampleItemClick, this);
    bind(SelectedFontsItem, &TMainForm::SelectedFontsItemClick, this);
    bind(AllFontsItem, &TMainForm::AllFontsItemClick, this);
    bind(SampleFontsItem, &TMainForm::SampleFontsItemClick, this);
    bind(OwnScriptItem, &TMainForm::OwnScriptItemClick, this);
    bind(OptionsItem, &TMainForm::OptionsItemClick, this);
    bind(BoldItem, &TMainForm::BoldItemClick, this);
    bind(ItalicItem, &TMainForm::ItalicItemClick, this);
    bind(UnderlineItem, &TMainForm::UnderlineItemClick, this);
    bind(StrikeOutItem, &TMainForm::StrikeOutItemClick, this);
    bind(ContentsItem, &TMainForm::ContentsItemClick, this);
    bind(AboutItem, &TMainForm::AboutItemClick, this);
}

// Several of these items repeat a command of the main menus and are bound to the same handler,
// such as ToolBarShowItem and ToolsPanelItem. They are separate actions with separate check marks,
// so a handler that changes the state has two marks to keep equal. Both start checked.
void TMainForm::buildContextMenus()
{
    const auto popup = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto bind = [this](QAction *a, void (TMainForm::*h)()) {
        Commands::bind(a, [this, h] { (this->*h)(); });
    };

    ToolBarPopupMenu = popup("ToolBarPopupMenu");
    ToolBarShowItem = checkItem(addItem(ToolBarPopupMenu, {"ToolBarShowItem", "&Show", {}, -1, ""}), true);
    bind(ToolBarShowItem, &TMainForm::ToolsPanelItemClick);

    ListBoxPopupMenu = popup("ListBoxPopupMenu");
    ListBoxChangeItem = checkItem(addItem(ListBoxPopupMenu, {"ListBoxChangeItem", "Change &Font List", QKeySequence(Qt::CTRL | Qt::Key_F), -1, ""}), true);
    bind(ListBoxChangeItem, &TMainForm::ListBoxChangeItemClick);
    ListBoxPropertiesItem = addItem(ListBoxPopupMenu, {"ListBoxPropertiesItem", "&Properties...", QKeySequence(Qt::ALT | Qt::Key_Return), -1, ""});
    bind(ListBoxPropertiesItem, &TMainForm::FontPropertiesItemClick);

    CharMapMenu = popup("CharMapMenu");
    CharMapPopupItem = checkItem(addItem(CharMapMenu, {"CharMapPopupItem", "&Char Map", {}, -1, ""}), true);
    OptionsCMItem = addItem(CharMapMenu, {"OptionsCMItem", "&Options...", {}, -1, ""});
    bind(CharMapPopupItem, &TMainForm::CharMapItemClick);
    bind(OptionsCMItem, &TMainForm::OptionsItemClick);

    FontSampleMenu = popup("FontSampleMenu");
    FontSamplePopupItem = checkItem(addItem(FontSampleMenu, {"FontSamplePopupItem", "&Font Sample", {}, -1, ""}), true);
    OptionsFSItem = addItem(FontSampleMenu, {"OptionsFSItem", "&Options...", {}, -1, ""});
    bind(FontSamplePopupItem, &TMainForm::FontSampleItemClick);
    bind(OptionsFSItem, &TMainForm::OptionsItemClick);

    // Done after the menus are filled, since an empty menu has no first item.
    for (QMenu *m : {ToolBarPopupMenu, ListBoxPopupMenu, CharMapMenu, FontSampleMenu})
        MenuRouter::setFirstItemDefault(m);
}

void TMainForm::buildToolBar()
{
    // Made without a parent; it gets one when buildPanes puts it into the central layout.
    ToolBar = new FlowToolBar;
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    setHelpContext(ToolBar, ToolBarHelp);
    MenuRouter::setContextMenu(ToolBar, ToolBarPopupMenu);

    // Gives a box its fixed size and adds it to the flow, so the order of these calls is the order
    // on screen. The widths of the size and charset boxes are provisional, as fitTextWidths sets
    // them again; the sample text box keeps its 185 pixels.
    const auto box = [this](QWidget *w, const char *name, int width, const char *hint) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFixedSize(width, ToolItemHeight);
        w->setToolTip(QString::fromUtf8(hint));
        // The boxes have no visible caption, so the hint also serves as the name that screen
        // readers announce.
        w->setAccessibleName(QString::fromUtf8(hint));
        ToolBar->flow()->addWidget(w);
    };
    const auto button = [this](QToolButton *b, const char *name, const char *hint) {
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setFixedSize(23, ToolItemHeight);
        // A click on a button leaves the keyboard focus where it was, for example in the sample
        // text or the font list.
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAccessibleName(QString::fromUtf8(hint));
        ToolBar->flow()->addWidget(b);
        return b;
    };

    SampleTextEdit = new QLineEdit;
    // The box holds as much as a line edit holds by default, cut on whole
    // characters by the validator rather than by maxLength.
    SampleTextEdit->setMaxLength(std::numeric_limits<int>::max());
    SampleTextEdit->setValidator(new TextLimitValidator(SampleTextLimit, SampleTextEdit));
    box(SampleTextEdit, "SampleTextEdit", SampleTextEditWidth, "Sample Text");
    // textChanged fires for text set by the program as well as for typing, so
    // MainFormSettings::setSampleText also reaches this handler when the text differs.
    connect(SampleTextEdit, &QLineEdit::textChanged, this, [this] { Application::guard([this] { SampleTextEditChange(); }); });

    SampleSizeBox = new QComboBox;
    SampleSizeBox->setEditable(true);
    // Otherwise pressing Enter would add the typed size to the list.
    SampleSizeBox->setInsertPolicy(QComboBox::NoInsert);
    // Typing "1" must stay "1", not complete to "10".
    SampleSizeBox->setCompleter(nullptr);
    SampleSizeBox->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    // As many rows as there are sizes, so the list opens without a scroll bar.
    SampleSizeBox->setMaxVisibleItems(16);
    box(SampleSizeBox, "SampleSizeBox", SampleSizeBoxWidth, "Size");
    // Connected after addItems on purpose. Filling an empty box selects its first entry and sets
    // the edit text to 8, which would run the handler before the panes exist.
    connect(SampleSizeBox, &QComboBox::editTextChanged, this, [this] { Application::guard([this] { SampleSizeBoxChange(); }); });

    ToolBar->addSeparator(QStringLiteral("Separator1"), 8);

    CharsetBox = new QComboBox;
    CharsetBox->addItems(CharsetTable::captions());
    CharsetBox->setMaxVisibleItems(CharsetTable::captions().size());
    box(CharsetBox, "CharsetBox", CharsetBoxWidth, "Charset");
    // activated reports only a choice made by the user, so setting the row from the program, as
    // MainFormSettings::setCharset does, does not run this handler.
    connect(CharsetBox, &QComboBox::activated, this, [this] { Application::guard([this] { CharsetBoxChange(); }); });

    ToolBar->addSeparator(QStringLiteral("Separator2"), 8);
    // A linked button is built around its menu action, which must therefore exist already. It
    // takes its picture from that action, so setPicture is not called on it.
    BoldButton = button(new LinkedButton(BoldItem), "BoldButton", "Bold");
    ItalicButton = button(new LinkedButton(ItalicItem), "ItalicButton", "Italic");
    UnderlineButton = button(new LinkedButton(UnderlineItem), "UnderlineButton", "Underline");
    StrikeoutButton = button(new LinkedButton(StrikeOutItem), "StrikeoutButton", "Strike Out");
    ToolBar->addSeparator(QStringLiteral("Separator3"), 8);

    // An ordinary button, not a linked one: its picture, its enabled state and its click are set
    // separately from SelectedFontsItem. Whatever enables or disables the command has to treat
    // both.
    SelectedFontsButton = button(new QToolButton, "SelectedFontsButton", "Show Selected Fonts Only");
    setPicture(SelectedFontsButton, 4);
    SelectedFontsButton->setEnabled(false);
    connect(SelectedFontsButton, &QToolButton::clicked, this, [this] { Application::guard([this] { SelectedFontsItemClick(); }); });
    AllFontsButton = button(new LinkedButton(AllFontsItem), "AllFontsButton", "Show All Fonts");
    ToolBar->addSeparator(QStringLiteral("Separator4"), 8);
    PrintButton = button(new LinkedButton(PrintFontsItem), "PrintButton", "Print Shown Fonts");
}

// Nests the window from the outside in: the toolbar above MainPanel, MainSplitter between SubPanel
// and the font sample, and in SubPanel the header, the find box and SubSplitter with the list and
// the character map. Many widgets are made without a parent and get one when a layout, splitter or
// scroll area takes them.
void TMainForm::buildPanes()
{
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("ClientArea"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ToolBar);

    MainPanel = new QWidget;
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    // The stretch of 1 gives MainPanel all the height that the toolbar does not use.
    column->addWidget(MainPanel, 1);
    auto *mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    // SubPanel: header, list, splitter, character map.
    SubPanel = new QWidget;
    SubPanel->setObjectName(QStringLiteral("SubPanel"));
    auto *subLayout = new QVBoxLayout(SubPanel);
    subLayout->setContentsMargins(0, 0, 0, 0);
    subLayout->setSpacing(0);

    HeaderControl = new QHeaderView(Qt::Horizontal);
    HeaderControl->setObjectName(QStringLiteral("HeaderControl"));
    // A header view has no sections without a model. This one has two columns and no rows and
    // serves only to supply the captions; the header owns it.
    auto *headerModel = new QStandardItemModel(0, 2, HeaderControl);
    headerModel->setHorizontalHeaderLabels({QStringLiteral("Font Name"), QStringLiteral("Sample")});
    HeaderControl->setModel(headerModel);
    HeaderControl->setSectionsClickable(false);
    HeaderControl->setHighlightSections(false);
    HeaderControl->setStretchLastSection(false);
    HeaderControl->setSectionResizeMode(QHeaderView::Interactive);
    // Zero lets a section be dragged shut, where Qt's own minimum depends on style and font.
    HeaderControl->setMinimumSectionSize(0);
    HeaderControl->setMaximumSectionSize(LayoutDefaults::MaxSectionWidth);
    HeaderControl->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The sizes follow setModel, because before it there are no sections to resize, and precede
    // the sectionResized connection, because the handler would otherwise run before the list is
    // created.
    HeaderControl->resizeSection(0, LayoutNameWidth);
    HeaderControl->resizeSection(1, LayoutSampleWidth);
    HeaderControl->setFixedHeight(HeaderHeight);
    HeaderControl->setFocusPolicy(Qt::NoFocus);
    connect(HeaderControl, &QHeaderView::sectionResized, this, [this] { Application::guard([this] { HeaderControlSectionResize(); }); });
    subLayout->addWidget(HeaderControl);

    AllFontsBox = new OwnerDrawListBox;
    AllFontsBox->setObjectName(QStringLiteral("AllFontsBox"));
    // Needs the header with its starting widths and the list's viewport, so it is made once both
    // exist.
    SampleSection = new SampleSectionFit(HeaderControl, AllFontsBox->viewport(), this);
    AllFontsBox->setAccessibleName(QStringLiteral("Fonts"));
    setHelpContext(AllFontsBox, FontListHelp);
    MenuRouter::setContextMenu(AllFontsBox, ListBoxPopupMenu);
    AllFontsBox->ownFont = FontSpec::interfaceFont();
    AllFontsBox->onMeasureItem = [this](int i, int &h) { AllFontsBoxMeasureItem(i, h); };
    AllFontsBox->onDrawItem = [this](int i, const QRect &r) { DrawItem(i, r); };
    connect(AllFontsBox, &OwnerDrawListBox::userSelectionChanged, this, [this] { Application::guard([this] { AllFontsBoxClick(); }); });
    // Connected directly, so viewRefreshed goes out while the list's painted signal is being
    // handled, ahead of the queued look-ahead.
    connect(AllFontsBox, &OwnerDrawListBox::painted, this, [this] { emit viewRefreshed(QStringLiteral("FontList")); });
    // Once the paint is on screen, not inside it.
    connect(AllFontsBox, &OwnerDrawListBox::painted, this, &TMainForm::lookAheadOfList, Qt::QueuedConnection);

    CharMap = new QScrollArea;
    CharMap->setObjectName(QStringLiteral("CharMap"));
    setHelpContext(CharMap, CharMapHelp);
    MenuRouter::setContextMenu(CharMap, CharMapMenu);
    CharMap->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    CharMap->setBackgroundRole(QPalette::Base);
    // The map keeps a white background in dark themes too, so both roles that could supply the
    // background are overridden.
    QPalette white = CharMap->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    CharMap->setPalette(white);
    // The map keeps the size it is given and the scroll area shows scroll bars when it does not
    // fit, instead of squeezing it to the viewport.
    CharMap->setWidgetResizable(false);
    CharMap->setFocusPolicy(Qt::NoFocus);
    CharMap->resize(CharMap->width(), LayoutDefaults::CharMapHeight);
    CharsPaintBox = new CharMapBox;
    CharsPaintBox->setObjectName(QStringLiteral("CharsPaintBox"));
    CharsPaintBox->setAccessibleName(QStringLiteral("Char Map"));
    CharsPaintBox->color = Qt::white;
    CharsPaintBox->resize(365, 153);
    CharsPaintBox->onPaint = [this] { CharsPaintBoxPaint(); };
    CharsPaintBox->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { CharsPaintBoxMouseDown(b, s, x, y); };
    CharsPaintBox->onMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) { CharsPaintBoxMouseMove(s, x, y); };
    CharsPaintBox->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { CharsPaintBoxMouseUp(b, s, x, y); };
    CharsPaintBox->onDblClick = [this] { CharsPaintBoxDblClick(); };
    // Reads the form's field at each call, so the box keeps no copy of the current code that could
    // fall behind.
    CharsPaintBox->currentCode = [this] { return FCurrentCode; };
    // Selects first and then scrolls to FCurrentCode, not to the code passed in, so the view goes
    // to whatever the selection handler settled on.
    CharsPaintBox->onSelectCell = [this](int code) {
        CharsPaintBoxSelectCell(code);
        charMapPane().showCell(FCurrentCode);
    };
    // m_charMap is filled only at the end of this function. The callbacks reach it through
    // charMapPane() when they run, so none of them may be called during the build.
    CharsPaintBox->onPickCell = [this](int code) { insertPick(charMapPane().pickCell(code, mapFont())); };
    CharsPaintBox->onKeyDown = [this](int k, Qt::KeyboardModifiers s, bool r) { return CharsPaintBoxKeyDown(k, s, r); };
    CharsPaintBox->onKeyUp = [this](int k, Qt::KeyboardModifiers s, bool r) { return CharsPaintBoxKeyUp(k, s, r); };
    CharsPaintBox->onFocusLost = [this] { CharsPaintBoxFocusLost(); };
    CharMap->setWidget(CharsPaintBox);

    // The find box opens at the top of the list, under the header.
    FontFinder = new FindBox(AllFontsBox, StatusPanel0, ListNarrowing::foundText(), this);
    subLayout->addWidget(FontFinder->edit());
    // What the list shows, and the commands that narrow it and bring it back.
    const auto caretViews = [this] {
        // FontPaintBox is created further down. The lambda reads both members when it is called,
        // so it must not run before this function has finished.
        CharsPaintBox->repaintNow();
        FontPaintBox->repaintNow();
    };
    // Filled with emplace because its widgets do not exist when the form's members are
    // initialised. The pointers are given by position, in the order of the Widgets struct, and the
    // sample text is passed as a function so that the current text is read each time.
    m_narrowing.emplace(ListNarrowing::Widgets{AllFontsBox, StatusPanel0, StatusPanel1, AllFontsItem, AllFontsButton,
                                               SelectedFontsItem, SelectedFontsButton, SampleFontsItem, FontFinder,
                                               SampleFontsTimer},
                        ListNarrowing::Follow{caretViews, [this] { updateFontFileItems(); },
                                              [this] { return FSampleText; }, [this] { fontsArrived(); }});

    SubSplitter = new PaneSplitter(AllFontsBox, CharMap);
    SubSplitter->setObjectName(QStringLiteral("SubSplitter"));
    SubSplitter->bar()->setObjectName(QStringLiteral("CharMapSplitter"));
    // A starting height; MainFormSettings::setPaneHeight can replace it later.
    SubSplitter->setPaneHeight(LayoutDefaults::CharMapHeight);
    subLayout->addWidget(SubSplitter, 1);

    // FontSample: the font sample pane inside its bevel.
    auto *fontSample = new BevelPanel(BevelPanel::Lowered);
    // The local pointer keeps the BevelPanel type for the setFillChild call below.
    FontSample = fontSample;
    FontSample->setObjectName(QStringLiteral("FontSample"));
    setHelpContext(FontSample, FontSampleHelp);
    MenuRouter::setContextMenu(FontSample, FontSampleMenu);
    FontPaintBox = new PaintBox(FontSample);
    FontPaintBox->setObjectName(QStringLiteral("FontPaintBox"));
    // Given as palette roles, not fixed colours, so the sample pane can follow the theme where the
    // character map stays white.
    FontPaintBox->setPaletteColors(QPalette::Button, QPalette::ButtonText);
    FontPaintBox->ownFont = FontSpec::interfaceFont();
    FontPaintBox->onPaint = [this] { FontPaintBoxPaint(); };
    fontSample->setFillChild(FontPaintBox);

    // SubPanel already contains the other splitter, so moving this bar resizes the list and the
    // map as one block.
    MainSplitter = new PaneSplitter(SubPanel, FontSample);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->bar()->setObjectName(QStringLiteral("FontSampleSplitter"));
    MainSplitter->setPaneHeight(LayoutDefaults::FontSampleHeight);
    mainLayout->addWidget(MainSplitter);

    // The magnifier floats above the other children of MainPanel.
    auto *charPanel = new BevelPanel(BevelPanel::Raised, MainPanel);
    // Belongs to MainPanel but to no layout, so it can be placed freely. Being created after
    // MainSplitter it is stacked above it; created earlier it would be hidden behind the panes.
    CharPanel = charPanel;
    CharPanel->setObjectName(QStringLiteral("CharPanel"));
    CharPanel->setGeometry(8, 180, 85, 61);
    CharLabel = new SampleLabel(CharPanel);
    CharLabel->setObjectName(QStringLiteral("CharLabel"));
    CharLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    CharLabel->setAutoFillBackground(true);
    // By default a label guesses the format, and text that looks like markup would be rendered
    // instead of shown as it is.
    CharLabel->setTextFormat(Qt::PlainText);
    FontSpec labelFont = FontSpec::interfaceFont();
    labelFont.pixelHeight = 43;
    CharLabel->setFont(FontSystem::instance().qfont(labelFont, m_measureCanvas.dpiY()));
    charPanel->setFillChild(CharLabel);
    CharPaintBox = new PaintBox(CharPanel);
    CharPaintBox->setObjectName(QStringLiteral("CharPaintBox"));
    // Starts empty and hidden. As a later child of CharPanel than CharLabel it lies above the
    // label once it is given a size and shown.
    CharPaintBox->setGeometry(28, 16, 0, 0);
    CharPaintBox->hide();
    CharPanel->hide();
    // Comes last because it takes six widgets made above. From here on charMapPane() can be used.
    m_charMap.emplace(CharMapPane::Widgets{CharMap, CharsPaintBox, CharPaintBox, CharPanel, CharLabel, MainPanel},
                      CharMapPane::Repaints{[this] { RefreshAfterScroll(); },
                                            [this] { FontPaintBox->repaintNow(); }});

    // The window takes ownership of the whole tree, including the toolbar and the panes placed in
    // its layouts.
    setCentralWidget(central);
}

void TMainForm::buildStatusBar()
{
    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setHelpContext(StatusBar, StatusBarHelp);
    StatusBar->setSizeGripEnabled(true);
    StatusBar->setFixedHeight(StatusBarHeight);
    StatusPanel0 = new QLabel;
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(StatusPanel0Width);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel1 = new ElidedLabel;
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // With stretch 0 the count panel keeps its fixed width, and StatusPanel1 with stretch 1 takes
    // the rest of the bar.
    StatusBar->addWidget(StatusPanel0, 0);
    StatusBar->addWidget(StatusPanel1, 1);
    setStatusBar(StatusBar);
}

// The boxes and the count panel keep their given widths where the interface
// font in use shows their texts whole, and widen just enough where it does
// not.
void TMainForm::fitTextWidths()
{
    // Starts from the layout width, not the present one, so a box widened for a large font can
    // become narrow again when a smaller font returns.
    SampleSizeBox->setFixedWidth(FitWidth::comboBox(*SampleSizeBox, SampleSizeBoxWidth));
    CharsetBox->setFixedWidth(FitWidth::comboBox(*CharsetBox, CharsetBoxWidth));
    // Both texts the panel alternates between are measured with 99999 filled in, so the width does
    // not jump as the count changes.
    StatusPanel0->setFixedWidth(FitWidth::label(
        *StatusPanel0, {ListNarrowing::foundText().arg(LargestCount), ListNarrowing::selectedText().arg(LargestCount)}, StatusPanel0Width));
}

// Events can arrive while the constructor is still building; its own setFont already causes a font
// change. The pointer tests let those pass. StatusPanel0 stands for all three controls that
// fitTextWidths touches, since the two boxes are built before it.
void TMainForm::changeEvent(QEvent *e)
{
    // The controls have taken the new font by now.
    if (e->type() == QEvent::FontChange && StatusPanel0)
        fitTextWidths();
    // A theme changed while the program runs: the pictures follow it as
    // the texts do.
    if (e->type() == QEvent::PaletteChange && ToolBar)
        recolourPictures();
    // Passes on every event, including those handled above, so that Qt's own reaction still takes
    // place.
    QMainWindow::changeEvent(e);
}

// Redraws the actions before the buttons, because a linked button copies its action's icon. In the
// other order it would copy the icon in the old colour.
void TMainForm::recolourPictures()
{
    // The search goes through all levels and so finds the actions owned by the menus. It also
    // finds actions that never went through setPicture; these lack the property and are skipped.
    for (QAction *a : findChildren<QAction *>())
        if (const QVariant index = a->property(PictureProperty); index.isValid())
            setPicture(a, index.toInt());
    for (QToolButton *b : ToolBar->findChildren<QToolButton *>()) {
        // BoldButton, for example, takes the icon just redrawn for BoldItem, while
        // SelectedFontsButton is not linked and is redrawn from its own stored index 4.
        if (auto *linked = qobject_cast<LinkedButton *>(b))
            b->setIcon(linked->item()->icon());
        else if (const QVariant index = b->property(PictureProperty); index.isValid())
            setPicture(b, index.toInt());
    }
}
