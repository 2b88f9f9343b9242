/*
 * Filters a family list down to those that can draw a text, rebuilding the kept character sets
 * only when the list or the coverage generation changes.
 */
#include "SampleCoverage.h"

#include "text/CoverageIndex.h"
#include "text/FontSystem.h"

QStringList SampleCoverage::covering(const QStringList &families, const QString &text)
{
    const int generation = FontSystem::instance().coverageGeneration();
    if (m_sets.empty() || families != m_families || generation != m_generation) {
        m_families = families;
        m_generation = generation;
        QStringList names = families;
        const QString defaultFamily = FontSystem::instance().defaultFamily();
        for (QString &name : names)
            if (name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
                name = defaultFamily;
        m_sets = FontSystem::instance().coverage().charsets(names);
    }
    QStringList found;
    // Indexes follow the order of the names looked up, so the result gives each family as the
    // caller wrote it, "Default" included.
    for (const int i : CoverageIndex::covering(m_sets, text))
        found.append(m_families.at(i));
    return found;
}
