#pragma once

#include <QStringView>

#include <span>

// A short sample line for each script a font may cover: a natural phrase
// where the script has a common one, else its first letters in order. The
// order is the order of preference between scripts a face covers equally.
struct ScriptSample {
    const char16_t *script;
    const char16_t *text;

    QStringView sample() const { return QStringView(text); }
};

class ScriptSamples {
public:
    static std::span<const ScriptSample> all();
};
