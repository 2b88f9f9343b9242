/*
 * Sets section 1 to the larger of the given width and the room section 0 leaves in the list. List
 * resizes, header resizes and setGivenWidth() all lead to fit(), which does the resizing.
 */
#include "SampleSectionFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int Sample = 1;

} // namespace

SampleSectionFit::SampleSectionFit(QHeaderView *header, QWidget *list, QObject *parent)
    : QObject(parent), m_header(header), m_list(list), m_given(header->sectionSize(Sample))
{
    m_list->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int index, int, int newSize) { sectionResized(index, newSize); });
}

void SampleSectionFit::setGivenWidth(int width)
{
    m_given = std::clamp(width, m_header->minimumSectionSize(), m_header->maximumSectionSize());
    fit();
}

void SampleSectionFit::fit()
{
    // With section 0 at 200 and 150 given, a list 500 wide yields 300 and one 300 wide yields 150,
    // header limits permitting.
    const int fill = m_list->width() - m_header->sectionSize(0);
    const int width = std::clamp(std::max(m_given, fill), m_header->minimumSectionSize(),
                                 m_header->maximumSectionSize());
    if (width == m_header->sectionSize(Sample))
        return;
    // resizeSection() emits sectionResized before it returns; without the flag the stretched width
    // would be stored as the given one.
    m_fitting = true;
    m_header->resizeSection(Sample, width);
    m_fitting = false;
}

void SampleSectionFit::sectionResized(int index, int newSize)
{
    if (m_fitting)
        return;
    // The user's drag (or a stored width) is the width given; the name
    // section's width moves what is left to fill.
    if (index == Sample)
        m_given = newSize;
    fit();
}

bool SampleSectionFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}
