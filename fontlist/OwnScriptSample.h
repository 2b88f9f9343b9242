#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

typedef struct _FcCharSet FcCharSet;

// What a sample shows for a family whose face lacks most of the text it
// would draw: rather than a row of missing-glyph boxes, a line the face can
// draw, in a script it covers (ScriptSamples) or, for a face of symbols,
// its first characters. The face is the family's regular one from the
// font system's coverage index, whatever style the sample asks for: the
// styles of a family map the same characters but in rare cases.
//
// Each family's decision is kept with the text it was made for, so that a
// row painted again asks only whether its text changed.
class OwnScriptSample {
public:
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // The line a sample of `family` shows in place of `text`: empty (the
    // text stays) while this is off, when the face maps at least half of
    // the text's characters that are not white space (each counted once),
    // when the text has none, or when no face maps anything drawable.
    QString replacement(const QString &family, const QString &text);

    // The parts of the decision, over a character set: whether the set
    // maps fewer than half of `chars`, and the line it draws instead.
    static bool lacks(const FcCharSet *set, const std::vector<char32_t> &chars);
    static QString ownSample(const FcCharSet *set);

    // The colour such a line is drawn in, so that it is not taken for the
    // typed text: the palette's disabled text on screen, grey on paper.
    static QColor screenColour();
    static QColor paperColour() { return QColor(128, 128, 128); }

    // How many code points a symbol face's line shows.
    static constexpr int SymbolCount = 16;

private:
    const FcCharSet *charset(const QString &family);
    const std::vector<char32_t> &charactersOf(const QString &text);

    struct Decision {
        QString text;       // what it was made for
        QString shown;      // empty: the text stays
    };

    bool m_enabled = true;
    int m_generation = -1;   // of the coverage index the sets come from
    QHash<QString, Decision> m_decisions;           // by family
    QHash<QString, const FcCharSet *> m_sets;        // by family
    QHash<QString, QString> m_ownSamples;            // by family
    QString m_lastText;
    std::vector<char32_t> m_lastChars;
};
