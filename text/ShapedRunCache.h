#pragma once

#include "FaceCache.h"
#include "ShapedRun.h"
#include "TextShaper.h"

#include <QHash>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Short texts shaped: the map measures and then draws the same cells, and
// the rows a helper shaped are drawn here. Two generations, as the glyphs:
// when the newer is full, the older goes. Longer texts are shaped every time.
class ShapedRunCache {
public:
    struct Key {
        std::uint64_t serial;
        int px;
        bool bold;
        std::u16string text;   // a short one needs no allocation
        bool operator==(const Key &) const = default;
    };

    // Nothing for a text too long to keep.
    static std::optional<Key> keyOf(const FaceCache::OpenFace &f, const SampleFace &face, QStringView text);

    // The text's run: the one kept, else shaped by `shaper` and kept.
    ShapedRun shape(TextShaper &shaper, const FaceCache::OpenFace &f, const SampleFace &face, QStringView text)
    {
        std::optional<Key> key = keyOf(f, face, text);
        if (!key)
            return shaper.shape(f, face, text);
        if (auto it = m_runs.constFind(*key); it != m_runs.constEnd())
            return *it;
        if (auto it = m_oldRuns.constFind(*key); it != m_oldRuns.constEnd()) {
            const ShapedRun run = *it;
            keep(std::move(*key), run);
            return run;
        }
        ShapedRun run = shaper.shape(f, face, text);
        keep(std::move(*key), run);
        return run;
    }
    void keep(Key &&key, const ShapedRun &run);

private:
    friend size_t qHash(const Key &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.serial, k.px, k.bold, QStringView(k.text.data(), qsizetype(k.text.size())));
    }

    QHash<Key, ShapedRun> m_runs, m_oldRuns;
};
