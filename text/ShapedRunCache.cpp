#include "ShapedRunCache.h"

std::optional<ShapedRunCache::Key> ShapedRunCache::keyOf(const FaceCache::OpenFace &f, const SampleFace &face,
                                                         QStringView text)
{
    if (text.size() > 64)
        return std::nullopt;
    return Key{f.serial, f.px, face.bold, std::u16string(text.utf16(), std::size_t(text.size()))};
}

void ShapedRunCache::keep(Key &&key, const ShapedRun &run)
{
    // A screenful of rows, the pane and the map's cells, several times over.
    constexpr qsizetype RunsKept = 2048;
    if (m_runs.size() >= RunsKept) {
        m_oldRuns = std::exchange(m_runs, {});
        m_runs.reserve(RunsKept);
    }
    m_runs.insert(std::move(key), run);
}
