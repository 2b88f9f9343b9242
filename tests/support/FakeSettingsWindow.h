/*
 * Holds the state of a settings window in public fields, so that a test can prepare a starting
 * state, pass the object to code written for SettingsWindow, and inspect the fields afterwards.
 * Setters store their values without checks and append a name to log, which therefore shows the
 * order of the changes; reads are not logged.
 */
#pragma once

#include "settings/SettingsWindow.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>

// A window as the settings see it, in its layout state, recording what is
// applied to it. Header-only and Qt Core alone, so that the fuzz target,
// built apart from the tests, uses it too.
class FakeSettingsWindow : public SettingsWindow {
public:
    // Indexed by the numeric value of Toggle, as checks is, so the order of both has to follow
    // that enum.
    static inline const QStringList ToggleNames = {"Always On Top", "Tools Panel", "Char Map", "Font Sample",
                                                   "Bold", "Italic", "Underline", "Strike Out",
                                                   "Own Script Samples"};

    QList<QSize> screens{QSize(1024, 768)};   // one per ask; the last repeats
    mutable int asks = 0;
    QRect bounds{195, 109, 666, 400};
    bool maximized = false;
    int panes[2] = {60, 103};
    int sections[2] = {300, 350};
    bool checks[9] = {false, true, true, true, false, false, false, false, true};
    QString text;
    int size = 12;
    QString sizeBox = QStringLiteral("12");
    int points[3] = {32, 12, 32};
    std::uint8_t code = 1;
    int row = 1;
    QStringList log;

    QList<QRect> areas;   // none: the last screen size at the origin
    QMargins frame;

    // With two sizes listed, the first ask gets the first and later asks the second. screens must
    // not be empty, or the index becomes -1.
    QSize screenSize() const override { return screens[std::min<qsizetype>(asks++, screens.size() - 1)]; }
    QList<QRect> screenAreas() const override
    {
        return areas.isEmpty() ? QList<QRect>{QRect(QPoint(), screens.back())} : areas;
    }
    QMargins frameMargins() const override { return frame; }
    QRect outerBounds() const override { return bounds; }
    // moveLeft keeps the width, where setLeft would keep the right edge: moving from 195 to 10
    // leaves the width at 666 instead of making it 851.
    void setOuterLeft(int v) override { bounds.moveLeft(v); log << "Window Left"; }
    void setOuterTop(int v) override { bounds.moveTop(v); log << "Window Top"; }
    void setOuterWidth(int v) override { bounds.setWidth(v); log << "Window Width"; }
    void setOuterHeight(int v) override { bounds.setHeight(v); log << "Window Height"; }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool m) override { maximized = m; log << "Window State"; }
    int paneHeight(Pane p) const override { return panes[int(p)]; }
    void setPaneHeight(Pane p, int h) override
    {
        panes[int(p)] = h;
        log << (p == Pane::FontSample ? "FontSample Height" : "CharMap Height");
    }
    int headerWidth() const override { return 658; }
    int headerSection(int i) const override { return sections[i]; }
    // Sections are indexed from 0 but logged from 1, so section 0 gives "HC Width 1".
    void setHeaderSection(int i, int w) override { sections[i] = w; log << QStringLiteral("HC Width %1").arg(i + 1); }
    bool isChecked(Toggle t) const override { return checks[int(t)]; }
    // Flips the state rather than setting it, so a caller wanting a given state has to compare
    // isChecked first; a second click undoes the first.
    void click(Toggle t) override
    {
        checks[int(t)] = !checks[int(t)];
        log << "click " + ToggleNames[int(t)];
    }
    QString sampleText() const override { return text; }
    void setSampleText(const QString &t) override { text = t; log << "Sample Text"; }
    int sampleSize() const override { return size; }
    void setSampleSize(int s, const QString &box) override
    {
        size = s;
        sizeBox = box;
        log << "Sample Size";
    }
    int pointSize(PointSize w) const override { return points[int(w)]; }
    void setPointSize(PointSize w, int s) override
    {
        points[int(w)] = s;
        log << QStringList{"FSFontSample", "FSCharMap", "FSPopupChar"}[int(w)];
    }
    std::uint8_t charset() const override { return code; }
    void setCharset(std::uint8_t c, int r) override
    {
        code = c;
        row = r;
        log << "Charset";
    }
};
