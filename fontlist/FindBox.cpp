/*
 * Searches a snapshot of the list as the user types and puts the matches into the list box. open()
 * takes the snapshot of rows, count text and caret; each text change goes through narrow(), which
 * refills the list or restores it. m_filter holds a value exactly while the box is open, and
 * m_narrowed says whether the rows now differ from the snapshot on account of a search. The event
 * filter sits on both the edit box and the list, and turns keys into restoring, keeping or caret
 * moves.
 */
#include "FindBox.h"

#include "fontlist/FontListContent.h"
#include "platform/OwnerDrawListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

FindBox::FindBox(OwnerDrawListBox *list, QLabel *countPanel, const QString &foundText, QObject *parent)
    : QObject(parent), m_list(list), m_count(countPanel), m_foundText(foundText), m_edit(new QLineEdit)
{
    m_edit->setObjectName(QStringLiteral("FindEdit"));
    m_edit->setAccessibleName(QStringLiteral("Find Font"));
    m_edit->setPlaceholderText(QStringLiteral("Find a font by name"));
    m_edit->setClearButtonEnabled(true);
    m_edit->hide();
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &FindBox::narrow);
}

FindBox::~FindBox()
{
    // The box belongs to the widget it was laid out in, unless it never was.
    if (m_edit && !m_edit->parent())
        delete m_edit.data();
}

QLineEdit *FindBox::edit() const
{
    return m_edit;
}

bool FindBox::isOpen() const
{
    return m_filter.has_value();
}

void FindBox::open()
{
    // A second open() must not take a new snapshot: the list may be narrowed by now, and the full
    // rows would be lost.
    if (!isOpen()) {
        m_before = m_list->items();
        m_countBefore = m_count->text();
        m_caretBefore = FontListContent::current(*m_list);
        m_filter.emplace(m_before);
        m_narrowed = false;
        // Clearing the last search's text would otherwise emit textChanged and run narrow() while
        // the box is still being set up.
        const QSignalBlocker block(m_edit);
        m_edit->clear();
    }
    m_edit->show();
    m_edit->selectAll();
    m_edit->setFocus(Qt::ShortcutFocusReason);
}

void FindBox::dismiss()
{
    if (!isOpen())
        return;
    // Read before hide(), since a hidden widget loses the focus. The list takes the focus only if
    // the box had it.
    const bool focused = m_edit->hasFocus();
    m_filter.reset();
    m_before.clear();
    m_narrowed = false;
    m_edit->hide();
    if (focused)
        m_list->setFocus(Qt::OtherFocusReason);
}

void FindBox::fill(const QStringList &entries, const QString &caret)
{
    FontListContent::fill(*m_list, entries, caret);
    if (onListChanged)
        onListChanged();
}

void FindBox::narrow()
{
    if (!isOpen())
        return;
    const QString caret = FontListContent::current(*m_list);
    // Judged on the folded text, so a lone combining accent counts as empty too.
    if (NameFilter::fold(m_edit->text()).isEmpty()) {
        if (m_narrowed)
            restore();
        return;
    }
    // Matched against the snapshot, not the rows now shown, so deleting a letter brings families
    // back.
    const QStringList found = m_filter->matching(m_edit->text());
    m_narrowed = true;
    m_count->setText(m_foundText.arg(found.size()));
    fill(found, caret);
}

// The list as it was when the box opened, the caret on the family it is on
// now (on the one it was on when no row is left).
void FindBox::restore()
{
    const QString current = FontListContent::current(*m_list);
    m_narrowed = false;
    m_count->setText(m_countBefore);
    fill(m_before, current.isEmpty() ? m_caretBefore : current);
}

void FindBox::keep()
{
    // With no search in effect the list is already the full one, so the box closes without onKept.
    if (!m_narrowed) {
        close();
        return;
    }
    // Nothing found: there is nothing to keep, and the box stays for
    // another try.
    if (m_list->count() == 0) {
        QApplication::beep();
        return;
    }
    close();
    if (onKept)
        onKept();
}

void FindBox::close()
{
    m_filter.reset();
    m_before.clear();
    m_narrowed = false;
    m_edit->hide();
    m_list->setFocus(Qt::OtherFocusReason);
}

bool FindBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isOpen())
        return false;
    const auto *ke = static_cast<QKeyEvent *>(event);
    // Keypad Enter and arrows carry the keypad flag and count as plain keys; with any other
    // modifier the key passes through.
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    switch (ke->key()) {
    case Qt::Key_Escape:
        // restore() has to come first, as close() empties the snapshot it fills from.
        if (m_narrowed)
            restore();
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (watched != m_edit)
            return false;
        keep();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Through the list's own handling, as if it had the focus.
        if (watched != m_edit)
            return false;
        // The sent event passes through this filter again with the list as the watched object,
        // gets false from the check above, and so reaches the list's own handler.
        QApplication::sendEvent(m_list, event);
        return true;
    default:
        return false;
    }
}
