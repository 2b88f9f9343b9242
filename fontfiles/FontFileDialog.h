#pragma once

#include <QStringList>

class QWidget;

// The Open Font File dialog: one or more font files picked. Qt's own dialog
// (not the desktop's), the same everywhere and reachable by the tests.
class FontFileDialog {
public:
    // The name filters, font files first.
    static QStringList filters();
    // The files picked; empty when the dialog was cancelled.
    static QStringList pick(QWidget *parent);
};
