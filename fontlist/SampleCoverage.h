#pragma once

#include <QString>
#include <QStringList>

#include <vector>

typedef struct _FcCharSet FcCharSet;

// The families of a list whose regular face maps every character of the
// sample text that is not white space ("Default" as the face it draws in).
// The list's character sets are looked up once and kept while the same
// list is asked about, so that each question is a loop over them.
class SampleCoverage {
public:
    // In the list's order; every family for a text of white space only.
    QStringList covering(const QStringList &families, const QString &text);

private:
    QStringList m_families;
    std::vector<const FcCharSet *> m_sets;
    int m_generation = -1;   // of the font system's coverage the sets come from
};
