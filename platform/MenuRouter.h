#pragma once

#include <QKeySequence>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Shortcut keys and context menus as the program expects them: a shortcut is
// looked up in the context menu of the focused control, then of each control
// around it, then in the main menu; a shortcut found is used up even when its
// item is disabled, also inside edit and combo boxes. A right-click opens the
// context menu of the control under the pointer (or of the nearest control
// around it that has one) when the button is released. F10 opens the main
// menu's first menu; Shift+F10 and the Menu key open the focused control's
// context menu, where it has one.
class MenuRouter : public QObject {
    Q_OBJECT
public:
    MenuRouter(QWidget *window, QMenuBar *mainMenu);
    ~MenuRouter() override;

    static void setContextMenu(QWidget *control, QMenu *menu);
    static QMenu *contextMenu(const QWidget *control);
    // Shows a menu's first item as its default (bold).
    static void setFirstItemDefault(QMenu *menu);

    // The item a key reaches from the focused control, or null.
    QAction *findShortcut(QWidget *focus, const QKeySequence &key) const;
    // The context menu a right-click on `control` opens, or null.
    static QMenu *menuForClick(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // F10: the main menu's first menu.
    void openMainMenu();
    // Shift+F10 and the Menu key: the context menu of the focused control.
    void openContextMenu(QWidget *control);

    QWidget *m_window;
    QMenuBar *m_mainMenu;
    const QEvent *m_lastRelease = nullptr;
    quint64 m_lastReleaseTime = 0;
};
