#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The three pane sizes the dialog edits, in points.
struct PaneSizes {
    int charMap = 12;
    int fontSample = 32;
    int popupChar = 32;
    bool operator==(const PaneSizes &) const = default;
};

// The Options dialog: the sizes of the character map, the font sample pane
// and the magnifier. It keeps nothing between openings: the caller fills the
// boxes, shows it modally and reads the boxes back after OK.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 8;

    explicit TOptionsForm(QWidget *parent = nullptr);

    // Each box gets its size as a decimal number.
    void setSizes(const PaneSizes &sizes);
    // Every box whose text parses as an integer gives its size; a box that
    // does not parse leaves the size in `previous` as it is.
    PaneSizes sizesFrom(const PaneSizes &previous) const;
    // The whole use: fills the boxes with `sizes`, shows the dialog modally,
    // and after OK reads the boxes back into `sizes`. Returns whether OK
    // closed it.
    bool edit(PaneSizes &sizes);

    QLabel *FSCharMapLabel = nullptr;
    QLabel *FSFontSampleLabel = nullptr;
    QLabel *FSPopupCharLabel = nullptr;
    QLineEdit *FSCharMapEdit = nullptr;
    QLineEdit *FSFontSampleEdit = nullptr;
    QLineEdit *FSPopupCharEdit = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *HelpButton = nullptr;

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_opening = false;   // shown, and not yet focused
};
