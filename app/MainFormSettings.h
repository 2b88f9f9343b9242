#pragma once

#include "settings/SettingsWindow.h"

#include <QMargins>

class TMainForm;

// The stored settings' view of the main window. Outer bounds are the client
// geometry plus the frame margins that the window system reports, so that
// the bounds set before the first show are the bounds read back at exit.
class MainFormSettings : public SettingsWindow {
public:
    explicit MainFormSettings(TMainForm *form);

    QSize screenSize() const override;
    QList<QRect> screenAreas() const override;
    QMargins frameMargins() const override;
    QRect outerBounds() const override;
    void setOuterLeft(int left) override;
    void setOuterTop(int top) override;
    void setOuterWidth(int width) override;
    void setOuterHeight(int height) override;
    bool isMaximized() const override;
    void setMaximized(bool maximized) override;
    int paneHeight(Pane pane) const override;
    void setPaneHeight(Pane pane, int height) override;
    int headerWidth() const override;
    int headerSection(int index) const override;
    void setHeaderSection(int index, int width) override;
    bool isChecked(Toggle toggle) const override;
    void click(Toggle toggle) override;
    QString sampleText() const override;
    void setSampleText(const QString &text) override;
    int sampleSize() const override;
    void setSampleSize(int size, const QString &boxText) override;
    int pointSize(PointSize which) const override;
    void setPointSize(PointSize which, int size) override;
    std::uint8_t charset() const override;
    void setCharset(std::uint8_t code, int row) override;

private:
    void setOuterBounds(const QRect &outer);

    TMainForm *m_form;
    int m_headerLayoutWidth;
};
