/*
 * Trims over-long input in place and accepts it, comparing it with the last accepted text to find
 * what was inserted.
 */
#include "TextLimitValidator.h"

#include <QTextBoundaryFinder>

#include <algorithm>

TextLimitValidator::TextLimitValidator(qsizetype limit, QObject *parent) : QValidator(parent), m_limit(limit) {}

qsizetype TextLimitValidator::clusterCut(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    if (limit <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(limit);
    if (finder.isAtBoundary())
        return limit;
    const qsizetype cluster = finder.toPreviousBoundary();
    if (cluster > 0)
        return cluster;
    // The first cluster alone exceeds the limit. With a limit of 1 and a surrogate pair in front
    // this gives 0.
    return text[limit - 1].isHighSurrogate() && text[limit].isLowSurrogate() ? limit - 1 : limit;
}

QValidator::State TextLimitValidator::validate(QString &input, int &pos) const
{
    if (input.size() > m_limit) {
        // The edit replaced m_last[prefix, m_last.size() - suffix) with
        // input[prefix, input.size() - suffix).
        const qsizetype common = std::min(m_last.size(), input.size());
        qsizetype prefix = 0;
        while (prefix < common && m_last[prefix] == input[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // The suffix stops where the prefix ends, so repeated letters are not counted twice: "aa"
        // to "aaa" gives prefix 2, suffix 0.
        while (suffix < common - prefix && m_last[m_last.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        const qsizetype kept = prefix + suffix;
        if (kept <= m_limit && m_last.size() <= m_limit) {
            // With limit 5, pasting "XYZ" into "abcd" after "b" keeps 4 units and leaves room for
            // 1: the result is "abXcd", cursor at 3.
            const qsizetype room = m_limit - kept;
            // Cut where the inserted text's clusters end in the whole text,
            // and never before the start of the insertion.
            QString head = input.left(input.size() - suffix);
            qsizetype cut = clusterCut(head, prefix + room);
            // An inserted combining mark joins the letter before it, which can put the cluster
            // boundary ahead of the insertion; that letter must stay.
            if (cut < prefix)
                cut = prefix;
            input = head.left(cut) + input.right(suffix);
            pos = int(cut);
        } else {
            input.truncate(clusterCut(input, m_limit));
            pos = std::min(pos, int(input.size()));
        }
    }
    // Stored for short input too, since the next edit is compared with it.
    m_last = input;
    return Acceptable;
}
