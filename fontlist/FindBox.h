#pragma once

#include "fontlist/NameFilter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class OwnerDrawListBox;
class QLabel;
class QLineEdit;

// The font list's find box: an edit box at the top of the list that narrows
// it, as the user types, to the families whose name holds the text (case
// and accents ignored). Esc, or emptying the box, brings back the list it
// was opened over; Enter keeps the narrowed list and closes the box. Either
// way the caret stays on the family it is on, and the focus goes back to
// the list. While the box is open the count panel reads `foundText` (with
// %1 for the number of rows) and the arrow and page keys move the list's
// caret.
class FindBox : public QObject {
    Q_OBJECT
public:
    FindBox(OwnerDrawListBox *list, QLabel *countPanel, const QString &foundText, QObject *parent = nullptr);
    ~FindBox() override;

    // The box, hidden until open(); its owner lays it out above the list.
    QLineEdit *edit() const;
    bool isOpen() const;

    // Shows the box with the focus in it; opened already, its text is
    // selected for a new search.
    void open();
    // Hides the box and leaves the list as it is: the list was filled anew.
    void dismiss();

    // The list's rows changed (narrowed, or brought back): the views that
    // show its caret row follow.
    std::function<void()> onListChanged;
    // Enter kept a narrowed list.
    std::function<void()> onKept;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void narrow();
    void restore();
    void keep();
    void close();
    void fill(const QStringList &entries, const QString &caret);

    OwnerDrawListBox *m_list;
    QLabel *m_count;
    QString m_foundText;
    QPointer<QLineEdit> m_edit;   // may go first, with the layout it is in
    // The list the box was opened over.
    QStringList m_before;
    QString m_countBefore;
    QString m_caretBefore;
    std::optional<NameFilter> m_filter;
    bool m_narrowed = false;
};
