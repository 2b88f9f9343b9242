#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class GlyphButton;
class QLabel;

// The About box: name, version, copyright and two links that the desktop's
// handlers open.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Freeware = nullptr;
    QLabel *WebLabel = nullptr;
    QLabel *MailLabel = nullptr;
    QLabel *HTMLLabel = nullptr;
    QLabel *MailtoLabel = nullptr;
    GlyphButton *OkButton = nullptr;

    // Opens the home page: the text of HTMLLabel as it stands.
    void HTMLLabelClick();
    // Opens "mailto:" followed by the text of MailtoLabel.
    void MailtoLabelClick();

    // How a link is opened; tests record instead. A link that cannot be
    // opened is left at that: nothing is shown.
    std::function<bool(const QUrl &)> openUrl;

    void setVisible(bool visible) override;
    // Places the controls for the fonts they have now.
    void layOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // A link's keys and its focus rectangle; true when the event is used up.
    bool linkKeyOrFocus(QLabel *link, QEvent *event);

    QLabel *m_pressed = nullptr;
};
