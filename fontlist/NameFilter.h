#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The families whose name holds a typed text, case and accents ignored:
// "seri", "SERI" and "séri" all find "DejaVu Serif". The names are folded
// once, when the filter is made, so that each keystroke is one pass.
class NameFilter {
public:
    explicit NameFilter(const QStringList &families);

    // In the list's order; every family for a text that folds to nothing.
    QStringList matching(QStringView typed) const;

    // Decomposed (NFD), marks dropped, case folded.
    static QString fold(QStringView text);

private:
    QStringList m_families;
    QStringList m_folded;
};
