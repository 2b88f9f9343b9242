/*
 * Records print jobs: drawing gathers in surface until newPage or endDoc files it as a page of the
 * latest job.
 */
#include "RecordingPrinter.h"

#include <stdexcept>

void RecordingPrinter::beginDoc()
{
    if (m_open)
        throw std::logic_error("job begun twice");
    jobs.append({m_title, {}});
    surface.ops.clear();
    m_page = 1;
    m_open = true;
}

void RecordingPrinter::closePage()
{
    if (!m_open)
        throw std::logic_error("drawing outside a job");
    jobs.last().pages.append(surface.ops);
    surface.ops.clear();
}

void RecordingPrinter::newPage()
{
    closePage();
    ++m_page;
}

void RecordingPrinter::endDoc()
{
    // The last page is stored even when nothing was drawn on it.
    closePage();
    m_open = false;
}
