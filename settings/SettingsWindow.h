#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

// What the stored settings read from and apply to the main window. The
// program's window implements it (MainFormSettings); tests drive the read and
// write rules through it without a window manager.
class SettingsWindow {
public:
    enum class Toggle { AlwaysOnTop, ToolsPanel, CharMap, FontSample, Bold, Italic, Underline, StrikeOut, OwnScriptSamples };
    enum class Pane { FontSample, CharMap };
    enum class PointSize { FontSample, CharMap, PopupChar };

    virtual ~SettingsWindow() = default;

    // The primary screen's size in pixels, asked afresh at every call.
    virtual QSize screenSize() const = 0;
    // The areas of all screens that windows may take, and the frame that the
    // window system puts around the window (none while it is not known).
    virtual QList<QRect> screenAreas() const = 0;
    virtual QMargins frameMargins() const = 0;

    // The window's outer bounds (frame included) as the window system reports
    // them; while maximized, the maximized window's.
    virtual QRect outerBounds() const = 0;
    virtual void setOuterLeft(int left) = 0;
    virtual void setOuterTop(int top) = 0;
    virtual void setOuterWidth(int width) = 0;
    virtual void setOuterHeight(int height) = 0;
    virtual bool isMaximized() const = 0;
    // Takes effect when the window is first shown.
    virtual void setMaximized(bool maximized) = 0;

    // Heights of the two panes, also while hidden.
    virtual int paneHeight(Pane pane) const = 0;
    virtual void setPaneHeight(Pane pane, int height) = 0;

    virtual int headerWidth() const = 0;
    virtual int headerSection(int index) const = 0;
    virtual void setHeaderSection(int index, int width) = 0;

    // A toggle's check state, and its handler as its menu command runs it.
    virtual bool isChecked(Toggle toggle) const = 0;
    virtual void click(Toggle toggle) = 0;

    virtual QString sampleText() const = 0;
    // The field, then the edit box's text from it.
    virtual void setSampleText(const QString &text) = 0;
    virtual int sampleSize() const = 0;
    // The field, then the size box's text.
    virtual void setSampleSize(int size, const QString &boxText) = 0;
    virtual int pointSize(PointSize which) const = 0;
    virtual void setPointSize(PointSize which, int size) = 0;
    virtual std::uint8_t charset() const = 0;
    // The field, then the charset box's row.
    virtual void setCharset(std::uint8_t code, int row) = 0;
};
