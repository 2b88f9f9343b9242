/*
 * Reads and sets the main window's state piece by piece: bounds, pane heights, header sections,
 * toggles and sample values. Apart from the form pointer and the header width taken at
 * construction, values are read from the form at each call. The bounds setters go through
 * outerBounds and setOuterBounds, which convert between the rectangle with the frame and Qt's
 * geometry without it. Some setters only store a value, while click and setSampleText can run the
 * form's handlers, so the order of calls matters to a caller restoring several values.
 */
#include "app/MainFormSettings.h"

#include "app/FontList.h"
#include "app/SampleSectionFit.h"
#include "platform/PaneSplitter.h"
#include "platform/SystemMetrics.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>

namespace {

// Qt's geometry is int arithmetic on these; values beyond them would
// overflow it.
int bounded(qint64 v)
{
    // The parameter is 64 bits wide so that callers can add margins before the limit applies:
    // 3000000000 becomes 16777215 instead of wrapping to a negative number.
    return int(std::clamp<qint64>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}

// Keeps a bare pointer, so the form must outlive this object. On a form fresh from its constructor
// the recorded width is 658.
MainFormSettings::MainFormSettings(TMainForm *form)
    // Until the window is first laid out the header has its layout width:
    // that of the window's client area, which it spans, before the stored
    // bounds change it.
    : m_form(form), m_headerLayoutWidth(form->width())
{
    // The native window exists from here on, so that its frame margins are
    // known while the bounds are set.
    (void)m_form->winId();
}

QSize MainFormSettings::screenSize() const
{
    return SystemMetrics::primaryScreenSize();
}

QList<QRect> MainFormSettings::screenAreas() const
{
    // Available areas leave out space reserved by the desktop, such as task bars.
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QMargins MainFormSettings::frameMargins() const
{
    const QWindow *w = m_form->windowHandle();
    // Without a native window the margins count as zero, and outer and inner bounds are then the
    // same.
    return w ? w->frameMargins() : QMargins();
}

// With margins of 4 left, right and below and 30 above, a client area of 800 x 600 at (100, 100)
// gives 808 x 634 at (96, 70).
QRect MainFormSettings::outerBounds() const
{
    return m_form->geometry().marginsAdded(frameMargins());
}

// The inverse of outerBounds: 808 x 634 at (96, 70) gives back 800 x 600 at (100, 100).
void MainFormSettings::setOuterBounds(const QRect &outer)
{
    const QMargins m = frameMargins();
    m_form->setGeometry(QRect(bounded(qint64(outer.left()) + m.left()), bounded(qint64(outer.top()) + m.top()),
                              bounded(qint64(outer.width()) - m.left() - m.right()),
                              bounded(qint64(outer.height()) - m.top() - m.bottom())));
}

void MainFormSettings::setOuterLeft(int left)
{
    QRect r = outerBounds();
    // moveLeft keeps the width; setLeft would move only the left edge and resize the window.
    r.moveLeft(left);
    setOuterBounds(r);
}

void MainFormSettings::setOuterTop(int top)
{
    QRect r = outerBounds();
    r.moveTop(top);
    setOuterBounds(r);
}

void MainFormSettings::setOuterWidth(int width)
{
    QRect r = outerBounds();
    r.setWidth(width);
    setOuterBounds(r);
}

void MainFormSettings::setOuterHeight(int height)
{
    QRect r = outerBounds();
    r.setHeight(height);
    setOuterBounds(r);
}

bool MainFormSettings::isMaximized() const
{
    return m_form->isMaximized();
}

void MainFormSettings::setMaximized(bool maximized)
{
    const Qt::WindowStates state = m_form->windowState();
    // Changes only the maximized bit, so a minimized or full-screen state is kept.
    m_form->setWindowState(maximized ? state | Qt::WindowMaximized : state & ~Qt::WindowMaximized);
}

int MainFormSettings::paneHeight(Pane pane) const
{
    // Any pane other than FontSample means the character map, whose height SubSplitter holds.
    return (pane == Pane::FontSample ? m_form->MainSplitter : m_form->SubSplitter)->paneHeight();
}

void MainFormSettings::setPaneHeight(Pane pane, int height)
{
    (pane == Pane::FontSample ? m_form->MainSplitter : m_form->SubSplitter)->setPaneHeight(height);
}

// The width recorded at construction, not the present one, so it stays the same after the window
// is resized.
int MainFormSettings::headerWidth() const
{
    return m_headerLayoutWidth;
}

// The Sample section's stretch to the list's edge is not a width the user
// gave: its given width is kept.
int MainFormSettings::headerSection(int index) const
{
    if (index == 1)
        return m_form->SampleSection->givenWidth();
    return m_form->HeaderControl->sectionSize(index);
}

// Resizing section 0 makes the header emit sectionResized, so the form's resize handler runs as it
// does for a drag.
void MainFormSettings::setHeaderSection(int index, int width)
{
    if (index == 1)
        m_form->SampleSection->setGivenWidth(width);
    else
        m_form->HeaderControl->resizeSection(index, width);
}

bool MainFormSettings::isChecked(Toggle toggle) const
{
    switch (toggle) {
    case Toggle::AlwaysOnTop: return m_form->AlwaysOnTopItem->isChecked();
    case Toggle::ToolsPanel: return m_form->ToolsPanelItem->isChecked();
    case Toggle::CharMap: return m_form->CharMapItem->isChecked();
    case Toggle::FontSample: return m_form->FontSampleItem->isChecked();
    case Toggle::Bold: return m_form->BoldItem->isChecked();
    case Toggle::Italic: return m_form->ItalicItem->isChecked();
    case Toggle::Underline: return m_form->UnderlineItem->isChecked();
    case Toggle::StrikeOut: return m_form->StrikeOutItem->isChecked();
    case Toggle::OwnScriptSamples: return m_form->OwnScriptItem->isChecked();
    }
    // Reached only for a value outside the cases. With no default label, the compiler can warn
    // when a new toggle has no case.
    return false;
}

// Calls the handler directly, not through the action, so Qt does not flip the check mark first as
// it does for a real click.
void MainFormSettings::click(Toggle toggle)
{
    switch (toggle) {
    case Toggle::AlwaysOnTop: m_form->AlwaysOnTopItemClick(); break;
    case Toggle::ToolsPanel: m_form->ToolsPanelItemClick(); break;
    case Toggle::CharMap: m_form->CharMapItemClick(); break;
    case Toggle::FontSample: m_form->FontSampleItemClick(); break;
    case Toggle::Bold: m_form->BoldItemClick(); break;
    case Toggle::Italic: m_form->ItalicItemClick(); break;
    case Toggle::Underline: m_form->UnderlineItemClick(); break;
    case Toggle::StrikeOut: m_form->StrikeOutItemClick(); break;
    case Toggle::OwnScriptSamples: m_form->OwnScriptItemClick(); break;
    }
}

QString MainFormSettings::sampleText() const
{
    return m_form->FSampleText;
}

void MainFormSettings::setSampleText(const QString &text)
{
    // The box may cut the text; what it holds is the sample text.
    m_form->SampleTextEdit->setText(text);
    // Assigned here too because setting the same text again emits no signal.
    m_form->FSampleText = m_form->SampleTextEdit->text();
}

int MainFormSettings::sampleSize() const
{
    return m_form->FSampleSize;
}

void MainFormSettings::setSampleSize(int size, const QString &boxText)
{
    // The number and the box text are given separately and are not checked against each other.
    m_form->FSampleSize = size;
    // Setting the box is not a user's edit; its change handler stays out.
    const QSignalBlocker block(m_form->SampleSizeBox);
    m_form->SampleSizeBox->setEditText(boxText);
}

int MainFormSettings::pointSize(PointSize which) const
{
    switch (which) {
    case PointSize::FontSample: return m_form->FFontSampleSize;
    case PointSize::CharMap: return m_form->FCharMapSize;
    case PointSize::PopupChar: return m_form->FPopupCharSize;
    }
    return 0;
}

// Only stores the size; nothing is repainted here.
void MainFormSettings::setPointSize(PointSize which, int size)
{
    switch (which) {
    case PointSize::FontSample: m_form->FFontSampleSize = size; break;
    case PointSize::CharMap: m_form->FCharMapSize = size; break;
    case PointSize::PopupChar: m_form->FPopupCharSize = size; break;
    }
}

std::uint8_t MainFormSettings::charset() const
{
    return m_form->FCharset;
}

// The code and the row must describe the same charset, as neither is derived from the other.
// Setting the row does not run CharsetBoxChange.
void MainFormSettings::setCharset(std::uint8_t code, int row)
{
    m_form->FCharset = code;
    m_form->CharsetBox->setCurrentIndex(row);
}
