/*
 * Finds families by comparing folded text with folded names. The original and folded lists run in
 * parallel, so a match at an index returns the name as it was given.
 */
#include "NameFilter.h"

NameFilter::NameFilter(const QStringList &families) : m_families(families)
{
    m_folded.reserve(families.size());
    for (const QString &f : families)
        m_folded.append(fold(f));
}

QString NameFilter::fold(QStringView text)
{
    // Decomposition splits "é" into "e" and a combining accent, which the loop then drops.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    // Walked as whole code points, since half a surrogate pair would not give the character's
    // category.
    for (const char32_t c : decomposed.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        bare.append(QString::fromUcs4(&c, 1));
    }
    // After the decomposition, so that a capital with a mark ("İ") folds
    // with its letter.
    return bare.toCaseFolded();
}

QStringList NameFilter::matching(QStringView typed) const
{
    const QString key = fold(typed);
    if (key.isEmpty())
        return m_families;
    QStringList found;
    // A plain substring test, so a match may start anywhere in the name.
    for (int i = 0; i < m_folded.size(); ++i)
        if (m_folded.at(i).contains(key))
            found.append(m_families.at(i));
    return found;
}
