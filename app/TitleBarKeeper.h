#pragma once

#include <QObject>
#include <QPointer>

class QWindow;
class TMainForm;

// Under a window manager the frame, title bar included, is put around the
// window only once it is shown; the stored bounds were applied before that,
// as the client area's. When the window is first exposed, with its frame
// known, this moves it the least that keeps the title bar reachable, then
// goes away.
class TitleBarKeeper : public QObject {
    Q_OBJECT
public:
    static void watch(TMainForm *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TitleBarKeeper(TMainForm *form);
    void keep();

    TMainForm *m_form;
    QPointer<QWindow> m_window;
};
