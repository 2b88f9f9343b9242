#pragma once

#include <QLabel>

// A one-line label whose text never sizes it: a text wider than the label
// shows cut with an ellipsis (on a grapheme cluster boundary), and the whole
// text is its tooltip and accessible name. A font's family name or a user's
// text can be thousands of characters long; through a plain QLabel it would
// set the window's minimum width.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText so that the tooltip and the accessible name
    // follow the text.
    void setText(const QString &text);
    // What the label shows of its text at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QRect textArea() const;
};
