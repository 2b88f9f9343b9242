/*
 * Switches the font list between all, selected and text-covering families, and keeps the panels
 * and commands in step. Every such change goes through refill(), which first ends any search or
 * sample narrowing; the callers then set the command states that fit the new list. The find box
 * reports back through narrowed() and kept(), and the pause timer through showCovering().
 */
#include "ListNarrowing.h"

#include "fontlist/FindBox.h"
#include "fontlist/FontListContent.h"
#include "platform/Application.h"
#include "platform/ElidedLabel.h"
#include "platform/OwnerDrawListBox.h"
#include "text/FontSystem.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTimer>

ListNarrowing::ListNarrowing(const Widgets &w, Follow follow) : m_w(w), m_follow(std::move(follow))
{
    m_w.finder->onListChanged = [this] { narrowed(); };
    m_w.finder->onKept = [this] { kept(); };
    // The timer is the connection's context, so the connection ends with it; this object must
    // exist whenever the timer fires.
    QObject::connect(m_w.samplePause, &QTimer::timeout, m_w.samplePause,
                     [this] { Application::guard([this] { showCovering(m_follow.sampleText()); }); });
}

void ListNarrowing::refill(const QStringList &entries, const QString &countText, const QString &caret)
{
    // Dismissed before the fill, the find box drops its snapshot and cannot later bring the old
    // rows back over the new ones.
    m_w.finder->dismiss();
    m_w.sampleFonts->setChecked(false);
    m_w.samplePause->stop();
    FontListContent::fill(*m_w.list, entries, caret);
    m_w.currentPanel->setText(FontListContent::current(*m_w.list));
    m_w.countPanel->setText(countText.arg(m_w.list->count()));
    m_follow.refilled();
}

void ListNarrowing::loadAll()
{
    refill(FontListContent::installed(), foundText());
    FontSystem &fonts = FontSystem::instance();
    if (fonts.fontsRead())
        return;
    // Replaces the "Found" text that refill() has just set.
    m_w.countPanel->setText(readingText());
    // Repeated loads during the read share one pending callback.
    if (m_awaitingFonts)
        return;
    m_awaitingFonts = true;
    fonts.whenFontsRead([this, list = QPointer<OwnerDrawListBox>(m_w.list)] {
        // Once the list is gone the callback returns before it touches any member.
        if (!list)
            return;
        // Cleared before loadAll(), which could then register again if it had to.
        m_awaitingFonts = false;
        if (m_follow.fontsArrived)
            m_follow.fontsArrived();
        loadAll();
        m_follow.caretViews();
    });
}

void ListNarrowing::showAll()
{
    loadAll();
    m_follow.caretViews();
    updateSelectedFonts();
    setAllFontsEnabled(false);
}

void ListNarrowing::showSelected()
{
    if (m_w.list->selCount() == 0) {
        updateSelectedFonts();
        return;
    }
    // The selected texts are copied out before refill() starts, because the fill drops the
    // selection.
    refill(FontListContent::selected(*m_w.list), selectedText());

    m_follow.caretViews();
    updateSelectedFonts();
    setAllFontsEnabled(true);
}

void ListNarrowing::toggleSampleFonts(const QString &text)
{
    if (m_w.sampleFonts->isChecked())
        showAll();
    else
        showCovering(text);
}

void ListNarrowing::showCovering(const QString &text)
{
    // The caret's family is likewise read before the rows are replaced.
    refill(m_coverage.covering(FontListContent::installed(), text), foundText(),
           FontListContent::current(*m_w.list));
    kept();
    // Has to follow refill() and kept(), which both clear the check mark. kept() is called for its
    // other effect, enabling All Fonts.
    m_w.sampleFonts->setChecked(true);
    narrowed();
}

void ListNarrowing::sampleTextChanged()
{
    // Starting a running timer restarts it, so the list is narrowed once after the last change,
    // not at each keystroke.
    if (m_w.sampleFonts->isChecked())
        m_w.samplePause->start();
}

void ListNarrowing::updateSelectedFonts()
{
    m_w.selectedFonts->setEnabled(m_w.list->selCount() > 0);
    m_w.selectedFontsButton->setEnabled(m_w.selectedFonts->isEnabled());
}

void ListNarrowing::narrowed()
{
    m_w.currentPanel->setText(FontListContent::current(*m_w.list));
    m_follow.caretViews();
    updateSelectedFonts();
}

void ListNarrowing::kept()
{
    m_w.sampleFonts->setChecked(false);
    m_w.samplePause->stop();
    setAllFontsEnabled(true);
}

void ListNarrowing::setAllFontsEnabled(bool enabled)
{
    m_w.allFonts->setEnabled(enabled);
    m_w.allFontsButton->setEnabled(enabled);
}
