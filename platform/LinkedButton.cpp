/*
 * Snapshots a menu action into a button without connecting to its change signals, and hands each
 * press to Commands::run with that action.
 */
#include "LinkedButton.h"

#include "Commands.h"

#include <QAction>

LinkedButton::LinkedButton(QAction *item, QWidget *parent) : QToolButton(parent), m_item(item)
{
    setAutoRaise(true);
    setText(item->text());
    setToolTip(item->toolTip());
    setIcon(item->icon());
    setEnabled(item->isEnabled());
    setCheckable(item->isCheckable());
    setChecked(item->isChecked());
    connect(this, &QToolButton::pressed, this, [this] { Commands::run(m_item); });
}
