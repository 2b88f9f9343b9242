#pragma once

#include "HelpFile.h"
#include "HelpViewer.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The program's side of help: the jump to a named topic, the context number
// of a control, and F1 anywhere in the program, all sent to one viewer.
//
// Context numbers are the int property "helpContext" of a window or
// control; 0 or none means "ask the parent". F1 asks for the number of the
// focused control or the nearest container that has one, never crossing
// into another window; with a context menu open, for the active window's
// own number; with a menu of the menu bar open or the menu bar active, for
// nothing (no menu item carries a number).
class HelpAccess : public QObject {
    Q_OBJECT
public:
    // A help macro is cut to this many characters.
    static constexpr int MaxMacroLength = HelpFile::MaxMacroLength;

    // Watches F1 for the whole application while it lives. The newest one
    // alive is the one that dialogs' Help buttons use.
    explicit HelpAccess(HelpViewer *viewer, QObject *parent = nullptr);
    ~HelpAccess() override;
    static HelpAccess *current();

    HelpViewer *viewer() const { return m_viewer; }

    // JumpID("","topic"), cut to MaxMacroLength characters.
    static QString jumpMacro(const QString &topic);
    // Contents first; the jump only when the viewer accepted that.
    static void jump(HelpViewer &viewer, const QString &topic);

    // The first nonzero number from w up to its window, or 0.
    static int contextOf(const QWidget *w);
    // What F1 asks for right now, or 0 for nothing.
    static int contextForF1();

    // Sends the context request; 0 sends nothing.
    void showContext(int number);
    // A dialog's Help button: the number found from the button upwards.
    static void helpButtonClick(const QWidget *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<HelpViewer> m_viewer;
};
