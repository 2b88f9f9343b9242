/*
 * Shows the faces of one font family in a dialog, with the properties of the selected face and a
 * page of its characters. The constructor finds the faces, builds the controls, and then selects a
 * row, which through currentItemChanged makes showFace read that face and fill the text. Results
 * are kept in m_read, one slot per entry of m_faces, and the Copy and Open Containing Folder
 * buttons work from that store through current(). The characters page is built when first needed.
 */
#include "FontPropertiesDialog.h"

#include "charmap/CharactersPage.h"

#include "text/FontSystem.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

FontPropertiesDialog::FontPropertiesDialog(const FontSpec &request, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontPropertiesDialog"));
    // The resolved face serves twice: to find a family when the requested name has none, and to
    // pick the row selected at the start.
    const FontSystem::ResolvedFace resolved = FontSystem::instance().resolve(request);
    m_family = request.family;
    m_request = request;
    m_faces = familyFaces(m_family);
    // "Default" and other names no face carries list the family of the face
    // they resolve to.
    if (m_faces.empty() && !resolved.file.isEmpty()) {
        const QString family = fontconfigFamily(resolved.file, resolved.index);
        if (!family.isEmpty())
            m_faces = familyFaces(family);
    }
    // One empty slot per face, with the same index as m_faces and the list rows, so the three must
    // keep the same order and length. showFace fills a slot when its row is first selected.
    m_read.resize(m_faces.size());
    setWindowTitle(QStringLiteral("Font Properties - %1").arg(m_family));

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("PropertiesPage"));
    FaceList = new QTreeWidget;
    FaceList->setObjectName(QStringLiteral("FaceList"));
    FaceList->setAccessibleName(QStringLiteral("Faces"));
    FaceList->setHeaderLabels({QStringLiteral("Style"), QStringLiteral("Weight"), QStringLiteral("Width"),
                               QStringLiteral("Slant")});
    FaceList->setRootIsDecorated(false);
    FaceList->setUniformRowHeights(true);
    FaceList->setAllColumnsShowFocus(true);
    // The first row stays the choice when no listed face matches the resolved one. File and index
    // must both match, since one file can hold several faces.
    int picked = 0;
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        const FamilyFace &f = m_faces[i];
        auto *item = new QTreeWidgetItem(FaceList, {f.style, weightText(f.weight), widthText(f.width), slantText(f.slant)});
        item->setToolTip(0, f.file);
        if (f.file == resolved.file && f.index == resolved.index)
            picked = int(i);
    }
    FaceList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Up to six faces in view; a longer list scrolls.
    const int rows = std::clamp(int(m_faces.size()), 1, 6);
    // Rows have uniform height, so row 0 stands for the others; header and both frame edges are
    // added. Two faces give two rows, twenty give six.
    FaceList->setFixedHeight(FaceList->sizeHintForRow(0) * rows + FaceList->header()->sizeHint().height()
                             + 2 * FaceList->frameWidth());
    PropertiesText = new QPlainTextEdit;
    PropertiesText->setObjectName(QStringLiteral("PropertiesText"));
    PropertiesText->setAccessibleName(QStringLiteral("Properties of the face"));
    PropertiesText->setReadOnly(true);
    PropertiesText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    PropertiesText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(FaceList);
    pageLayout->addWidget(PropertiesText, 1);
    Pages->addTab(page, QStringLiteral("Properties"));
    Pages->addTab(new QWidget, QStringLiteral("Characters"));
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            charactersPage();
    });

    CopyButton = new QPushButton(QStringLiteral("&Copy"));
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    OpenFolderButton = new QPushButton(QStringLiteral("&Open Containing Folder"));
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CopyButton);
    buttons->addWidget(OpenFolderButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    connect(CopyButton, &QPushButton::clicked, this, &FontPropertiesDialog::CopyButtonClick);
    connect(OpenFolderButton, &QPushButton::clicked, this, &FontPropertiesDialog::OpenFolderButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before the first setCurrentItem below, which relies on this handler to fill the
    // text. With no current item the row is -1, which showFace ignores.
    connect(FaceList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { showFace(item ? FaceList->indexOfTopLevelItem(item) : -1); });
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    resize(560, 620);
    // With no faces, no row is ever selected and nothing is read, so both buttons that need a face
    // are turned off.
    if (m_faces.empty()) {
        PropertiesText->setPlainText(QStringLiteral("No installed face has this family name."));
        CopyButton->setEnabled(false);
        OpenFolderButton->setEnabled(false);
    } else {
        FaceList->setCurrentItem(FaceList->topLevelItem(picked));
    }
    FaceList->setFocus();
}

CharactersPage *FontPropertiesDialog::charactersPage()
{
    if (!m_characters) {
        m_characters = new CharactersPage(m_request.family, m_request.style);
        m_characters->setObjectName(QStringLiteral("CharactersPage"));
        connect(m_characters, &CharactersPage::picked, this, &FontPropertiesDialog::characterPicked);
        // Removing and inserting tabs can change the current index; blocking the signals until the
        // end of this block hides those passing changes from listeners.
        const QSignalBlocker quiet(Pages);
        // Must be read before the delete: deleting the page widget takes its tab away and moves
        // the current index, which is put back after the insert.
        const bool shown = Pages->currentIndex() == 1;
        delete Pages->widget(1);
        Pages->insertTab(1, m_characters, QStringLiteral("Characters"));
        if (shown)
            Pages->setCurrentIndex(1);
    }
    // Later calls return the same page, which the tab widget owns since insertTab.
    return m_characters;
}

const FaceProperties *FontPropertiesDialog::current() const
{
    const int row = FaceList->currentItem() ? FaceList->indexOfTopLevelItem(FaceList->currentItem()) : -1;
    // Null when no row is current or the face has not been read yet, so callers must test the
    // result. Otherwise it points into m_read and stays valid while that vector is not resized.
    if (row < 0 || row >= int(m_read.size()) || !m_read[std::size_t(row)])
        return nullptr;
    return &*m_read[std::size_t(row)];
}

void FontPropertiesDialog::showFace(int row)
{
    if (row < 0 || row >= int(m_faces.size()))
        return;
    std::optional<FaceProperties> &p = m_read[std::size_t(row)];
    // Each face is read once per dialog; going back to a row reuses the stored result, even if the
    // file has changed since.
    if (!p)
        p = FaceProperties::read(m_family, m_faces[std::size_t(row)]);
    PropertiesText->setPlainText(p->text());
}

void FontPropertiesDialog::CopyButtonClick()
{
    // Copies the full text built from the stored properties, whatever part of it is selected in
    // the view.
    if (const FaceProperties *p = current())
        QGuiApplication::clipboard()->setText(p->text());
}

void FontPropertiesDialog::OpenFolderButtonClick()
{
    // The openUrl test matters because calling an empty std::function throws. The address is the
    // folder alone: /fonts/a.ttf opens /fonts.
    if (const FaceProperties *p = current(); p && openUrl)
        openUrl(QUrl::fromLocalFile(QFileInfo(p->face.file).absolutePath()));
}
