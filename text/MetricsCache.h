#pragma once

#include "SfntMetrics.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the row heights need of each installed face, kept on disk from one
// run to the next, so that a start does not read every font file before
// its first paint. An entry is keyed by the file's path and face index and
// holds the file's size, modification and change times and inode as they
// were when it was read: a file that changed, was replaced or went is read
// again. The file is only a cache: one that is missing, damaged, of another
// version or unwritable is ignored, and what is drawn never depends on it.
class MetricsCache {
public:
    // Raised whenever the layout below changes.
    static constexpr std::uint32_t FormatVersion = 1;
    // Bounds on what is read and written: no file holds more entries or
    // bytes, and no entry a longer path or more pixel sizes.
    static constexpr std::size_t MaxEntries = 100000;
    static constexpr std::size_t MaxFileBytes = std::size_t(16) << 20;
    static constexpr std::size_t MaxPathBytes = 4096;
    static constexpr std::size_t MaxSizes = 8;

    // A file as it was when its faces were read.
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        std::uint64_t inode = 0;
        bool operator==(const Stamp &) const = default;
    };
    // Nothing for what is not a regular file that can be stat'ed.
    static std::optional<Stamp> stampOf(const char *file);

    struct SizedMetrics {
        int px = 0;
        int ascent = 0;
        int descent = 0;
        bool operator==(const SizedMetrics &) const = default;
    };
    // A face's metrics: its own tables, or (where FreeType must be asked)
    // FreeType's line metrics at the pixel sizes met so far.
    struct Metrics {
        enum class Kind : std::uint8_t { Tables, FreeType };
        Kind kind = Kind::Tables;
        bool symbol = false;
        SfntMetrics tables;                 // Kind::Tables
        std::vector<SizedMetrics> sizes;    // Kind::FreeType, at most MaxSizes
        bool operator==(const Metrics &o) const
        {
            return kind == o.kind && symbol == o.symbol && tables.symbol == o.tables.symbol
                && tables.negateDescent == o.tables.negateDescent && tables.upem == o.tables.upem
                && tables.ascent == o.tables.ascent && tables.descent == o.tables.descent && sizes == o.sizes;
        }
    };
    struct Record {
        std::string file;
        int index = 0;
        Stamp stamp;
        Metrics metrics;
        bool operator==(const Record &) const = default;
    };

    // `engineVersion` names whatever else made the FreeType entries (the
    // FreeType release); a file written with another is not read.
    explicit MetricsCache(QString path = defaultPath(), std::uint32_t engineVersion = freeTypeVersion());
    static std::uint32_t freeTypeVersion();

    // $XDG_CACHE_HOME/quorvel/face-metrics (~/.cache when the variable is
    // unset or relative); empty when there is no home to put it in.
    static QString defaultPath();
    const QString &path() const { return m_path; }

    // Takes in the file; false (and an empty cache) when there is none or it
    // cannot be used.
    bool load();

    // The entry for a face whose file still has this stamp, else nothing.
    // Only what load() read: safe from any thread while no load() runs.
    const Metrics *find(const char *file, int index, const Stamp &stamp) const;
    // A face read this run.
    void put(const char *file, int index, const Stamp &stamp, Metrics metrics);
    // FreeType's metrics of a face at one more size, for a face found or put.
    void addSize(const char *file, int index, const SizedMetrics &sized);

    // The file's bytes holding the entries of these faces (the installed
    // ones: entries of other faces are dropped), or nothing when it would
    // say what the file read at start or the last save says.
    struct Face {
        const char *file = nullptr;
        int index = 0;
    };
    std::optional<std::vector<unsigned char>> encodeIfChanged(const std::vector<Face> &faces);
    // Writes bytes to the file through a temporary file and a rename; false
    // when it cannot be written (the cache then simply stays as it was).
    bool write(std::span<const unsigned char> bytes) const;

    // The format, pure over bytes: nothing for anything but a whole, intact
    // file of this version.
    static std::vector<unsigned char> encode(std::span<const Record *const> records, std::uint32_t engineVersion);
    static std::optional<std::vector<Record>> decode(std::span<const unsigned char> bytes,
                                                     std::uint32_t engineVersion);

private:
    // An entry as read at start, its path (NUL-terminated) in m_paths.
    struct Loaded {
        Stamp stamp;
        Metrics metrics;
        std::uint32_t pathAt = 0;
        int index = 0;
    };
    const char *pathOf(const Loaded &l) const { return m_paths.data() + l.pathAt; }
    const Loaded *loaded(const char *file, int index) const;
    bool readFrom(int fd);
    // A face learnt this run, by its path and index: the key views the
    // path its own record holds, so the path is kept once.
    struct FreshKey {
        std::string_view file;
        int index = 0;
        bool operator==(const FreshKey &) const = default;
    };
    struct FreshKeyHash {
        std::size_t operator()(const FreshKey &k) const;
    };
    Record *freshRecord(const char *file, int index);
    Record &addFresh(Record record);

    QString m_path;
    std::uint32_t m_engineVersion;
    // As read at start: sorted by path and index, one entry for each.
    std::vector<Loaded> m_loaded;
    std::vector<char> m_paths;
    std::unordered_map<FreshKey, std::unique_ptr<Record>, FreshKeyHash> m_fresh;   // learnt this run
    std::uint64_t m_changes = 0;
    std::uint64_t m_savedChanges = 0;
    std::size_t m_savedLoaded = 0;   // loaded entries the file on disk holds
};
