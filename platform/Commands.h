#pragma once

#include <functional>

class QAction;

// Every command has one handler, shared by its menu item, the toolbar button
// linked to that item and its context-menu twin. The handler owns the item's
// check state: choosing a checkable item does not flip it by itself.
namespace Commands {

void bind(QAction *item, std::function<void()> handler);

// Runs the item's handler if the item is enabled (guarded: an error it
// throws is shown and the program goes on). False when nothing ran.
bool run(QAction *item);

}
