#pragma once

#include <QDialog>

// The Options dialog: the three pane sizes.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget *parent = nullptr);
};
