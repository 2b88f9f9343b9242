#include "MenuRouter.h"

#include "Commands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace {

const char *const MenuProperty = "quorvelContextMenu";

QAction *findIn(const QList<QAction *> &actions, const QKeySequence &key)
{
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            if (QAction *found = findIn(a->menu()->actions(), key))
                return found;
        } else if (!a->shortcut().isEmpty() && a->shortcut().matches(key) == QKeySequence::ExactMatch) {
            return a;
        }
    }
    return nullptr;
}

// Edit and combo boxes show their own editing menu, as the platform's do.
bool hasOwnMenu(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w);
}

} // namespace

MenuRouter::MenuRouter(QWidget *window, QMenuBar *mainMenu)
    : QObject(window), m_window(window), m_mainMenu(mainMenu)
{
    qApp->installEventFilter(this);
}

MenuRouter::~MenuRouter()
{
    qApp->removeEventFilter(this);
}

void MenuRouter::setContextMenu(QWidget *control, QMenu *menu)
{
    control->setProperty(MenuProperty, QVariant::fromValue(static_cast<QObject *>(menu)));
}

QMenu *MenuRouter::contextMenu(const QWidget *control)
{
    return qobject_cast<QMenu *>(control->property(MenuProperty).value<QObject *>());
}

void MenuRouter::setFirstItemDefault(QMenu *menu)
{
    if (!menu->actions().isEmpty())
        menu->setDefaultAction(menu->actions().first());
}

QAction *MenuRouter::findShortcut(QWidget *focus, const QKeySequence &key) const
{
    for (QWidget *w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (QMenu *m = contextMenu(w))
            if (QAction *a = findIn(m->actions(), key))
                return a;
    }
    return m_mainMenu ? findIn(m_mainMenu->actions(), key) : nullptr;
}

QMenu *MenuRouter::menuForClick(QWidget *control)
{
    for (QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (QMenu *m = contextMenu(w))
            return w->isVisible() ? m : nullptr;
        if (hasOwnMenu(w))
            return nullptr;
    }
    return nullptr;
}

void MenuRouter::openMainMenu()
{
    if (!m_mainMenu || !m_mainMenu->isVisible())
        return;
    for (QAction *a : m_mainMenu->actions())
        if (a->isVisible() && a->isEnabled() && a->menu()) {
            m_mainMenu->setActiveAction(a);
            return;
        }
}

void MenuRouter::openContextMenu(QWidget *control)
{
    // Handled as the keyboard's context-menu event: edit boxes open their
    // own, the other controls the menu they or the controls around them have.
    const QPoint at = control->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &e);
}

bool MenuRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::ContextMenu)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != m_window)
        return false;

    if (type == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        if (key == Qt::Key_F10 && mods == Qt::NoModifier) {
            openMainMenu();
            return true;
        }
        if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier)) {
            QWidget *focus = QApplication::focusWidget();
            openContextMenu(focus && focus->window() == m_window ? focus : w);
            return true;
        }
        if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
            || ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != m_window)
            focus = w;
        if (QAction *a = findShortcut(focus, QKeySequence(ke->keyCombination()))) {
            Commands::run(a);
            return true;
        }
        return false;
    }

    if (type == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // No menu while another button is still held (a drag on the map).
        if (me->button() != Qt::RightButton || me->buttons() != Qt::NoButton)
            return false;
        // The release passed on to the parents is the same event; answer it
        // once, from the deepest receiver, whose walk up covers them.
        if (event == m_lastRelease && me->timestamp() == m_lastReleaseTime)
            return false;
        m_lastRelease = event;
        m_lastReleaseTime = me->timestamp();
        if (QMenu *m = menuForClick(w)) {
            // The control gets its release first; the menu opens after it.
            const QPoint at = me->globalPosition().toPoint();
            QMetaObject::invokeMethod(m, [m, at] { m->popup(at); }, Qt::QueuedConnection);
        }
        return false;
    }

    // Context-menu events: the mouse's come at the press on this platform and
    // are dropped (the menu opens on the release); the keyboard's open the
    // menu of the focused control.
    auto *ce = static_cast<QContextMenuEvent *>(event);
    // The platform's own event for the Menu key: the key press has already
    // opened the menu.
    if (ce->reason() == QContextMenuEvent::Keyboard && ce->spontaneous())
        return true;
    for (QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (hasOwnMenu(p))
            return false;
    if (ce->reason() == QContextMenuEvent::Keyboard) {
        if (QMenu *m = menuForClick(w)) {
            m->popup(w->mapToGlobal(w->rect().center()));
            return true;
        }
    }
    return true;
}
