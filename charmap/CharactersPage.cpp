/*
 * Builds the page around the grid and keeps the block list, status line and button in step with
 * it. The grid holds the current position: choosing a block moves the grid, and the grid's
 * currentChanged then updates the status and selects the matching block. Picks from the grid and
 * from the button leave through the same picked signal.
 */
#include "CharactersPage.h"

#include "CharacterGridBox.h"

#include "text/FontSystem.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CharactersPage::CharactersPage(const QString &family, FontStyle style, QWidget *parent) : QWidget(parent)
{
    // Lines through every cell would hide the characters.
    style.underline = false;
    style.strikeOut = false;
    const FontSpec font = FontSpec::sample(family, CharacterGridBox::DefaultPoints, 1, style);
    // The characters are read from the very file and face index that the drawing font resolves to,
    // so the list and the grid describe the same face.
    const auto face = FontSystem::instance().resolve(font);
    m_chars = FontCharacters::read(face.file, face.index);

    m_blocks = new QListWidget;
    m_blocks->setObjectName(QStringLiteral("blockList"));
    m_blocks->setAccessibleName(QStringLiteral("Blocks"));
    const QLocale locale;
    for (const FontCharacters::Block &b : m_chars.blocks())
        m_blocks->addItem(QStringLiteral("%1 (%2)").arg(b.name, locale.toString(b.count)));
    m_blocks->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_blocks->setMinimumWidth(m_blocks->sizeHintForColumn(0) + 24);

    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("characterCount"));
    m_count->setText(m_chars.isEmpty()
                         ? QStringLiteral("No characters")
                         : QStringLiteral("%1 characters in %2 blocks")
                               .arg(locale.toString(m_chars.count()), locale.toString(int(m_chars.blocks().size()))));

    m_grid = new CharacterGridBox;
    m_grid->setObjectName(QStringLiteral("characterGrid"));
    m_grid->setAccessibleName(QStringLiteral("Characters"));

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("characterStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_insert = new QPushButton(QStringLiteral("Insert"));
    m_insert->setObjectName(QStringLiteral("insertButton"));

    auto *left = new QVBoxLayout;
    left->addWidget(m_count);
    left->addWidget(m_blocks);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_insert);
    auto *right = new QVBoxLayout;
    right->addWidget(m_grid, 1);
    right->addLayout(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(m_grid, &CharacterGridBox::currentChanged, this, &CharactersPage::currentMoved);
    connect(m_grid, &CharacterGridBox::picked, this, &CharactersPage::picked);
    // The button goes through the grid, so it emits the same picked signal as Enter or a
    // double-click there.
    connect(m_insert, &QPushButton::clicked, m_grid, &CharacterGridBox::pickCurrent);
    connect(m_blocks, &QListWidget::currentRowChanged, this, &CharactersPage::showBlock);
    // Comes after the connections because the currentChanged it emits fills the status line and
    // enables or disables the button for the first time.
    m_grid->setCharacters(m_chars, font);
    m_blocks->installEventFilter(this);
    setFocusProxy(m_grid);
}

bool CharactersPage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_blocks && e->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Called directly because the row may be selected already, in which case the list
            // emits no change, although the grid may have moved on within the block.
            showBlock(m_blocks->currentRow());
            m_grid->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Also receives -1 when the list has no current row, which the range check drops. The cell is made
// current first, and then its row is scrolled to the top even if it was in view already.
void CharactersPage::showBlock(int block)
{
    if (block < 0 || block >= int(m_chars.blocks().size()))
        return;
    const int start = m_chars.blocks()[std::size_t(block)].start;
    m_grid->setCurrent(start);
    m_grid->scrollToTop(start);
}

// Gets -1 from a grid without characters; the return then keeps that index away from the lookup
// below.
void CharactersPage::currentMoved(int index)
{
    m_insert->setEnabled(index >= 0);
    if (index < 0) {
        m_status->setText(QStringLiteral("This font maps no characters."));
        return;
    }
    m_status->setText(FontCharacters::describe(m_chars.at(index)));
    // The list follows the grid without jumping back to the block's start.
    const QSignalBlocker blocker(m_blocks);
    m_blocks->setCurrentRow(m_chars.blockOfIndex(index));
}
