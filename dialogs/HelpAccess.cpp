/*
 * Turns F1 presses and Help button clicks into context requests to a viewer. An application-wide
 * event filter catches F1, contextForF1() picks the widget to ask, and contextOf() climbs from it
 * until a nonzero number turns up. Live instances share one static list; its last entry is the one
 * that acts, so construction order decides who answers.
 */
#include "HelpAccess.h"

#include "HelpFile.h"
#include "HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QMenuBar>

namespace {

QList<HelpAccess *> &liveAccesses()
{
    static QList<HelpAccess *> list;
    return list;
}

// True for a menu of the menu bar, or a submenu of one.
bool isMenuBarMenu(const QMenu *menu, int depth = 0)
{
    // A failed cast below arrives here as null and ends that branch. The depth cap ends the
    // recursion should menus contain each other in a loop.
    if (!menu || depth > 16)
        return false;
    for (QObject *o : menu->menuAction()->associatedObjects()) {
        if (qobject_cast<QMenuBar *>(o))
            return true;
        if (isMenuBarMenu(qobject_cast<QMenu *>(o), depth + 1))
            return true;
    }
    return false;
}

int ownContext(const QWidget *w)
{
    // A widget without the property yields an invalid QVariant, whose toInt() is 0, so unset and
    // zero look the same.
    return w ? w->property("helpContext").toInt() : 0;
}

} // namespace

HelpAccess::HelpAccess(HelpViewer *viewer, QObject *parent) : QObject(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("HelpAccess"));
    liveAccesses().append(this);
    qApp->installEventFilter(this);
}

HelpAccess::~HelpAccess()
{
    // Instances may die in any order; removing by value leaves the newest survivor last in the
    // list.
    liveAccesses().removeAll(this);
}

HelpAccess *HelpAccess::current()
{
    return liveAccesses().isEmpty() ? nullptr : liveAccesses().last();
}

QString HelpAccess::jumpMacro(const QString &topic)
{
    return HelpFile::jumpMacro(topic);
}

void HelpAccess::jump(HelpViewer &viewer, const QString &topic)
{
    if (viewer.contents())
        viewer.command(jumpMacro(topic));
}

int HelpAccess::contextOf(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (const int n = ownContext(w))
            return n;
        // The window's own number was tried just above. A dialog's parentWidget() is the window
        // that owns it, so climbing on would pick up that window's topic.
        if (w->isWindow())
            break;
    }
    return 0;
}

int HelpAccess::contextForF1()
{
    if (QWidget *popup = QApplication::activePopupWidget()) {
        if (auto *menu = qobject_cast<QMenu *>(popup))
            return isMenuBarMenu(menu) ? 0 : ownContext(QApplication::activeWindow());
        // Another popup, such as a combo box's list, belongs to its control.
        return contextOf(popup->parentWidget());
    }
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QMenuBar *>(focus))
        return 0;
    return contextOf(focus ? focus : QApplication::activeWindow());
}

void HelpAccess::showContext(int number)
{
    if (number != 0 && m_viewer)
        m_viewer->context(number);
}

void HelpAccess::helpButtonClick(const QWidget *button)
{
    if (HelpAccess *access = current())
        access->showContext(contextOf(button));
}

bool HelpAccess::eventFilter(QObject *watched, QEvent *event)
{
    // Key events reach a widget through its native window first; act once,
    // at the widget.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Several accesses alive (one per main window, in tests): the newest acts.
    if (current() != this)
        return false;
    // F1 is consumed even when the number is 0, so the focused widget does not see it.
    showContext(contextForF1());
    return true;
}
