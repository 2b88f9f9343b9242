#pragma once

#include <QString>
#include <QValidator>

// Holds a line edit's text to `limit` UTF-16 units, cutting only on grapheme
// cluster boundaries, in place of QLineEdit's own maxLength, which cuts
// anywhere (half a surrogate pair, a mark without its letter). What is
// inserted is cut, not the text around it: typing or a pick into a full box
// changes nothing, and a paste keeps as many whole clusters as fit. Install
// it on a box whose maxLength is above the limit.
class TextLimitValidator : public QValidator {
    Q_OBJECT
public:
    TextLimitValidator(qsizetype limit, QObject *parent = nullptr);

    // The length of the longest start of text of at most limit units that
    // ends on a grapheme cluster boundary; when even the first cluster is
    // longer than limit (a run of thousands of combining marks), on a code
    // point boundary instead.
    static qsizetype clusterCut(QStringView text, qsizetype limit);

    qsizetype limit() const { return m_limit; }
    State validate(QString &input, int &pos) const override;

private:
    qsizetype m_limit;
    // The text last let through, to tell what an edit inserted.
    mutable QString m_last;
};
