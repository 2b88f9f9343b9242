#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWindow;
class TMainForm;

// Under a window manager the frame, title bar included, is put around the
// window only once it is shown; the stored bounds were applied before that,
// as the client area's. Once the window is first exposed and its frame is
// known, this moves it the least that keeps the title bar reachable, then
// goes away. A frame still unknown at the first expose (a loaded machine
// can deliver the expose first) is waited for a moment; without one by
// then, the window is judged as it is.
class TitleBarKeeper : public QObject {
    Q_OBJECT
public:
    static void watch(TMainForm *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TitleBarKeeper(TMainForm *form);
    void waitForFrame();
    void keep();

    static constexpr int FrameWaitMs = 3000;
    static constexpr int FramePollMs = 50;

    TMainForm *m_form;
    QPointer<QWindow> m_window;
    QElapsedTimer m_waited;
};
