#pragma once

#include <Qt>

class QWidget;

// Changes a flag of a top-level window. Qt re-creates the native window for
// some flags (staying on top among them), which comes back unplaced and
// hidden: the window is brought back where it was, in the state it had.
class WindowFlag {
public:
    static void set(QWidget *window, Qt::WindowType flag, bool on);
};
