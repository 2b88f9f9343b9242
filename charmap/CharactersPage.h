#pragma once

#include "FontCharacters.h"

#include "text/FontSpec.h"

#include <QString>
#include <QWidget>

class CharacterGridBox;
class QLabel;
class QListWidget;
class QPushButton;

// Every character of one face: the grid (CharacterGridBox), the list of
// the face's Unicode blocks to jump to one, a status line naming the
// current character ("U+0928 DEVANAGARI LETTER NA") and an "Insert"
// button. Enter, a double-click and "Insert" emit picked(), which the main
// window connects to its sample text:
//
//     connect(page, &CharactersPage::picked, this, &TMainForm::insertPick);
class CharactersPage : public QWidget {
    Q_OBJECT
public:
    // The face a family and style resolve to, as every sample of the
    // family in that style is drawn.
    CharactersPage(const QString &family, FontStyle style, QWidget *parent = nullptr);

    const FontCharacters &characters() const { return m_chars; }
    CharacterGridBox *grid() const { return m_grid; }

    // Makes the first character of block `block` (an index into
    // characters().blocks()) current, its row at the top.
    void showBlock(int block);

signals:
    void picked(const QString &character);

protected:
    // Enter in the block list goes on into the grid at the block, rather
    // than to a dialog's default button.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void currentMoved(int index);

    FontCharacters m_chars;
    CharacterGridBox *m_grid = nullptr;
    QListWidget *m_blocks = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_insert = nullptr;
};
