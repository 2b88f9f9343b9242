#include "MetricsCache.h"

#include "Fnv1a.h"
#include "HomeFolders.h"
#include "WriteWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// The file: a header, then the entries one after another.
//   magic "QVFM", u32 format version, u32 metrics reader version,
//   u32 engine version, u32 entry count, u32 bytes of entries,
//   u64 FNV-1a of those bytes
// An entry: u16 path length, u8 kind, u8 flags (1 symbol, 2 cmap symbol,
// 4 negated descent), i32 face index, i64 size, i64 mtime ns, i64 ctime ns,
// u64 inode, u16 units per em, i32 ascent, i32 descent, u8 sizes, then per
// size u16 px, i32 ascent, i32 descent, then the path. Little-endian.
constexpr unsigned char Magic[4] = {'Q', 'V', 'F', 'M'};
constexpr std::size_t HeaderBytes = 4 + 5 * 4 + 8;
constexpr std::size_t EntryBytes = 2 + 1 + 1 + 4 + 4 * 8 + 2 + 4 + 4 + 1;
constexpr std::size_t SizeBytes = 2 + 4 + 4;
// No metric of a real face comes near this; anything beyond is damage.
constexpr int MaxMetric = 1 << 20;
// A file is read this much at a time: room for the largest entry.
constexpr std::size_t PieceBytes = std::size_t(64) << 10;
static_assert(PieceBytes >= EntryBytes + MetricsCache::MaxSizes * SizeBytes + MetricsCache::MaxPathBytes);


class Writer {
public:
    explicit Writer(std::vector<unsigned char> &out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void bytes(const void *p, std::size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(p);
        m_out.insert(m_out.end(), b, b + n);
    }

private:
    void put(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_out.push_back(std::uint8_t(v >> (8 * i)));
    }
    std::vector<unsigned char> &m_out;
};

// Entries one after another, then the header in front of them.
class Encoder {
public:
    Encoder() : m_out(HeaderBytes) {}
    // False once the file is full: no later entry goes in either.
    bool add(std::string_view file, int index, const MetricsCache::Stamp &stamp, const MetricsCache::Metrics &m)
    {
        const std::size_t bytes = EntryBytes + m.sizes.size() * SizeBytes + file.size();
        if (m_count >= MetricsCache::MaxEntries || m_out.size() + bytes > MetricsCache::MaxFileBytes)
            return false;
        if (file.empty() || file.size() > MetricsCache::MaxPathBytes || m.sizes.size() > MetricsCache::MaxSizes)
            return true;
        Writer w(m_out);
        w.u16(std::uint16_t(file.size()));
        w.u8(std::uint8_t(m.kind));
        w.u8(std::uint8_t((m.symbol ? 1 : 0) | (m.tables.symbol ? 2 : 0) | (m.tables.negateDescent ? 4 : 0)));
        w.u32(std::uint32_t(index));
        w.u64(std::uint64_t(stamp.size));
        w.u64(std::uint64_t(stamp.mtimeNs));
        w.u64(std::uint64_t(stamp.ctimeNs));
        w.u64(stamp.inode);
        w.u16(m.tables.upem);
        w.u32(std::uint32_t(m.tables.ascent));
        w.u32(std::uint32_t(m.tables.descent));
        w.u8(std::uint8_t(m.sizes.size()));
        for (const MetricsCache::SizedMetrics &s : m.sizes) {
            w.u16(std::uint16_t(s.px));
            w.u32(std::uint32_t(s.ascent));
            w.u32(std::uint32_t(s.descent));
        }
        w.bytes(file.data(), file.size());
        ++m_count;
        return true;
    }
    std::vector<unsigned char> finish(std::uint32_t engineVersion)
    {
        const std::span<const unsigned char> payload(m_out.data() + HeaderBytes, m_out.size() - HeaderBytes);
        std::vector<unsigned char> header;
        Writer h(header);
        h.bytes(Magic, sizeof Magic);
        h.u32(MetricsCache::FormatVersion);
        h.u32(SfntMetricsVersion);
        h.u32(engineVersion);
        h.u32(m_count);
        h.u32(std::uint32_t(payload.size()));
        h.u64(fnv1a(Fnv1aBasis, payload));
        std::copy(header.begin(), header.end(), m_out.begin());
        return std::move(m_out);
    }

private:
    std::vector<unsigned char> m_out;
    std::uint32_t m_count = 0;
};

// A file's bytes in order: all of them in memory, or read from the file a
// piece at a time, so that a start never holds the whole file. What follows
// the header is summed as it is taken.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : m_window(bytes) {}
    Reader(int fd, std::size_t bytes) : m_fd(fd), m_unread(bytes), m_piece(PieceBytes) {}

    // Whether n more bytes are there (a file's next piece is read when those
    // at hand run out).
    bool has(std::size_t n) { return n <= m_window.size() - m_at || fill(n); }
    // Every byte was taken; a file that ended before its size never does.
    bool atEnd() const { return m_at == m_window.size() && m_unread == 0 && !m_cut; }
    void startSum() { m_summing = true; }
    std::uint64_t sum() const { return m_sum; }
    // Callers check has() first.
    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() { return std::uint16_t(get(2)); }
    std::uint32_t u32() { return std::uint32_t(get(4)); }
    std::int32_t i32() { return std::int32_t(std::uint32_t(get(4))); }
    std::uint64_t u64() { return get(8); }
    std::int64_t i64() { return std::int64_t(get(8)); }
    // Valid until the next has().
    std::span<const unsigned char> bytes(std::size_t n) { return {take(n), n}; }

private:
    const unsigned char *take(std::size_t n)
    {
        const unsigned char *p = m_window.data() + m_at;
        m_at += n;
        if (m_summing)
            m_sum = fnv1a(m_sum, {p, n});
        return p;
    }
    std::uint64_t get(int n)
    {
        const unsigned char *p = take(std::size_t(n));
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(p[i]) << (8 * i);
        return v;
    }
    bool fill(std::size_t n)
    {
        if (m_fd < 0 || n > m_piece.size())
            return false;
        // What is left of the window goes to the front of the piece.
        std::size_t got = m_window.size() - m_at;
        if (got > 0)
            std::memmove(m_piece.data(), m_window.data() + m_at, got);
        while (got < n && m_unread > 0) {
            const ssize_t read = ::read(m_fd, m_piece.data() + got, std::min(m_piece.size() - got, m_unread));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0) {
                m_cut = true;
                m_unread = 0;
                break;
            }
            got += std::size_t(read);
            m_unread -= std::size_t(read);
        }
        m_window = {m_piece.data(), got};
        m_at = 0;
        return n <= got;
    }

    std::span<const unsigned char> m_window;
    std::size_t m_at = 0;
    int m_fd = -1;
    std::size_t m_unread = 0;   // of the file, past the window
    bool m_cut = false;         // the file ended before its size
    std::vector<unsigned char> m_piece;
    bool m_summing = false;
    std::uint64_t m_sum = Fnv1aBasis;
};

struct Header {
    std::uint32_t count = 0;
    std::uint32_t payloadBytes = 0;
    std::uint64_t sum = 0;
};

// The header of a file `fileBytes` long; nothing for one of another version,
// or whose counts cannot be right.
std::optional<Header> readHeader(Reader &r, std::size_t fileBytes, std::uint32_t engineVersion)
{
    if (fileBytes < HeaderBytes || fileBytes > MetricsCache::MaxFileBytes || !r.has(HeaderBytes))
        return std::nullopt;
    if (const auto magic = r.bytes(sizeof Magic); std::memcmp(magic.data(), Magic, sizeof Magic) != 0)
        return std::nullopt;
    const std::uint32_t format = r.u32(), reader = r.u32(), engine = r.u32();
    Header h;
    h.count = r.u32();
    h.payloadBytes = r.u32();
    h.sum = r.u64();
    if (format != MetricsCache::FormatVersion || reader != SfntMetricsVersion || engine != engineVersion
        || h.count > MetricsCache::MaxEntries || h.payloadBytes != fileBytes - HeaderBytes
        || h.count > h.payloadBytes / EntryBytes)
        return std::nullopt;
    r.startSum();
    return h;
}

// After the entries: nothing more, and the sum the header holds.
bool readEnd(const Reader &r, const Header &h)
{
    return r.atEnd() && r.sum() == h.sum;
}

bool sane(int v) { return v > -MaxMetric && v < MaxMetric; }

// Reads an entry's face index, stamp and metrics into `e` (a record or what
// is kept of one); its path, valid until the next read, or nothing when the
// entry is damaged.
template <class Entry>
std::span<const unsigned char> readEntry(Reader &r, Entry &e)
{
    if (!r.has(EntryBytes))
        return {};
    const std::size_t pathLength = r.u16();
    const std::uint8_t kind = r.u8();
    const std::uint8_t flags = r.u8();
    e.index = r.i32();
    e.stamp.size = r.i64();
    e.stamp.mtimeNs = r.i64();
    e.stamp.ctimeNs = r.i64();
    e.stamp.inode = r.u64();
    MetricsCache::Metrics &m = e.metrics;
    m.tables.upem = r.u16();
    m.tables.ascent = r.i32();
    m.tables.descent = r.i32();
    const std::size_t sizes = r.u8();
    if (pathLength == 0 || pathLength > MetricsCache::MaxPathBytes || kind > 1 || (flags & ~7u)
        || sizes > MetricsCache::MaxSizes || e.stamp.size < 0)
        return {};
    m.kind = MetricsCache::Metrics::Kind(kind);
    m.symbol = flags & 1;
    m.tables.symbol = flags & 2;
    m.tables.negateDescent = flags & 4;
    if (m.kind == MetricsCache::Metrics::Kind::Tables) {
        // As the reader accepts them: a design size it takes, values of the
        // tables' 16 bits.
        if (m.tables.upem < 16 || m.tables.upem > 16384 || sizes != 0 || m.tables.ascent < -32768
            || m.tables.ascent > 65535 || m.tables.descent < -32768 || m.tables.descent > 65535)
            return {};
    } else if (m.tables.upem != 0 || m.tables.ascent != 0 || m.tables.descent != 0 || flags & 6) {
        return {};
    }
    if (!r.has(sizes * SizeBytes + pathLength))
        return {};
    m.sizes.resize(sizes);
    for (MetricsCache::SizedMetrics &s : m.sizes) {
        s.px = r.u16();
        s.ascent = r.i32();
        s.descent = r.i32();
        if (s.px == 0 || !sane(s.ascent) || !sane(s.descent))
            return {};
    }
    const auto path = r.bytes(pathLength);
    if (std::find(path.begin(), path.end(), 0) != path.end())
        return {};
    return path;
}

} // namespace

MetricsCache::MetricsCache(QString path, std::uint32_t engineVersion)
    : m_path(std::move(path)), m_engineVersion(engineVersion)
{
}

std::uint32_t MetricsCache::freeTypeVersion()
{
    return std::uint32_t(FREETYPE_MAJOR << 16 | FREETYPE_MINOR << 8 | FREETYPE_PATCH);
}

QString MetricsCache::defaultPath()
{
    const QString base = HomeFolders::xdgBase("XDG_CACHE_HOME", QStringLiteral(".cache"));
    return base.isEmpty() ? QString() : base + QStringLiteral("/quorvel/face-metrics");
}

std::optional<MetricsCache::Stamp> MetricsCache::stampOf(const char *file)
{
    struct stat st;
    if (!file || ::stat(file, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    Stamp s;
    s.size = st.st_size;
    s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.inode = st.st_ino;
    return s;
}

std::size_t MetricsCache::FreshKeyHash::operator()(const FreshKey &k) const
{
    return std::hash<std::string_view>{}(k.file) ^ (std::size_t(unsigned(k.index)) * 0x9E3779B97F4A7C15ull);
}

MetricsCache::Record &MetricsCache::addFresh(Record record)
{
    auto kept = std::make_unique<Record>(std::move(record));
    Record &r = *kept;
    // A key views its own record's path: one of an entry gone goes with it.
    const FreshKey key{r.file, r.index};
    m_fresh.erase(key);
    m_fresh.emplace(key, std::move(kept));
    return r;
}

bool MetricsCache::load()
{
    m_loaded = {};
    m_paths = {};
    m_savedLoaded = 0;
    if (m_path.isEmpty())
        return false;
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = readFrom(fd);
    ::close(fd);
    if (!ok) {
        m_loaded = {};
        m_paths = {};
        return false;
    }
    m_savedLoaded = m_loaded.size();
    // Sorted for find(). Of two entries of one face the later in the file
    // wins: its path lies further on.
    std::sort(m_loaded.begin(), m_loaded.end(), [this](const Loaded &a, const Loaded &b) {
        if (const int c = std::strcmp(pathOf(a), pathOf(b)); c != 0)
            return c < 0;
        if (a.index != b.index)
            return a.index < b.index;
        return a.pathAt > b.pathAt;
    });
    m_loaded.erase(std::unique(m_loaded.begin(), m_loaded.end(),
                               [this](const Loaded &a, const Loaded &b) {
                                   return a.index == b.index && std::strcmp(pathOf(a), pathOf(b)) == 0;
                               }),
                   m_loaded.end());
    return true;
}

// The entries straight into the form they are kept in, their paths one
// after another.
bool MetricsCache::readFrom(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || std::uint64_t(st.st_size) > MaxFileBytes)
        return false;
    Reader r(fd, std::size_t(st.st_size));
    const std::optional<Header> header = readHeader(r, std::size_t(st.st_size), m_engineVersion);
    if (!header)
        return false;
    m_loaded.resize(header->count);
    // The bytes beyond the entries' fixed parts, paths and pixel sizes, and
    // a NUL for each path.
    m_paths.reserve(header->payloadBytes - header->count * EntryBytes + header->count);
    for (Loaded &l : m_loaded) {
        const std::span<const unsigned char> path = readEntry(r, l);
        if (path.empty())
            return false;
        l.pathAt = std::uint32_t(m_paths.size());
        m_paths.insert(m_paths.end(), path.begin(), path.end());
        m_paths.push_back('\0');
    }
    return readEnd(r, *header);
}

const MetricsCache::Loaded *MetricsCache::loaded(const char *file, int index) const
{
    const auto it = std::partition_point(m_loaded.begin(), m_loaded.end(), [&](const Loaded &l) {
        const int c = std::strcmp(pathOf(l), file);
        return c < 0 || (c == 0 && l.index < index);
    });
    return it != m_loaded.end() && it->index == index && std::strcmp(pathOf(*it), file) == 0 ? &*it : nullptr;
}

const MetricsCache::Metrics *MetricsCache::find(const char *file, int index, const Stamp &stamp) const
{
    const Loaded *l = loaded(file, index);
    return l && l->stamp == stamp ? &l->metrics : nullptr;
}

void MetricsCache::put(const char *file, int index, const Stamp &stamp, Metrics metrics)
{
    if (metrics.sizes.size() > MaxSizes || std::strlen(file) > MaxPathBytes || !*file)
        return;
    if (metrics.kind == Metrics::Kind::FreeType)
        metrics.tables = SfntMetrics{};
    else
        metrics.sizes.clear();
    if (auto it = m_fresh.find(FreshKey{file, index}); it != m_fresh.end()) {
        // The path stays as it is: the key views it.
        it->second->stamp = stamp;
        it->second->metrics = std::move(metrics);
    } else {
        addFresh(Record{file, index, stamp, std::move(metrics)});
    }
    ++m_changes;
}

MetricsCache::Record *MetricsCache::freshRecord(const char *file, int index)
{
    if (auto it = m_fresh.find(FreshKey{file, index}); it != m_fresh.end())
        return it->second.get();
    const Loaded *l = loaded(file, index);
    if (!l)
        return nullptr;
    return &addFresh(Record{pathOf(*l), l->index, l->stamp, l->metrics});
}

void MetricsCache::addSize(const char *file, int index, const SizedMetrics &sized)
{
    Record *r = freshRecord(file, index);
    if (!r || r->metrics.kind != Metrics::Kind::FreeType || r->metrics.sizes.size() >= MaxSizes
        || sized.px <= 0 || sized.px > 0xFFFF || !sane(sized.ascent) || !sane(sized.descent))
        return;
    for (const SizedMetrics &s : r->metrics.sizes)
        if (s.px == sized.px)
            return;
    r->metrics.sizes.push_back(sized);
    ++m_changes;
}

std::optional<std::vector<unsigned char>> MetricsCache::encodeIfChanged(const std::vector<Face> &faces)
{
    // Each face's entry: the one learnt this run, else the one read at start.
    struct Source {
        const Record *fresh = nullptr;
        const Loaded *loaded = nullptr;
    };
    std::vector<Source> sources;
    sources.reserve(faces.size());
    std::size_t loadedCount = 0;
    for (const Face &f : faces) {
        if (!f.file)
            continue;
        if (auto it = m_fresh.empty() ? m_fresh.end() : m_fresh.find(FreshKey{f.file, f.index}); it != m_fresh.end()) {
            sources.push_back({it->second.get(), nullptr});
        } else if (const Loaded *l = loaded(f.file, f.index)) {
            sources.push_back({nullptr, l});
            ++loadedCount;
        }
    }
    if (m_changes == m_savedChanges && loadedCount == m_savedLoaded)
        return std::nullopt;
    m_savedChanges = m_changes;
    m_savedLoaded = loadedCount;
    Encoder out;
    for (const Source &s : sources)
        if (!(s.fresh ? out.add(s.fresh->file, s.fresh->index, s.fresh->stamp, s.fresh->metrics)
                      : out.add(pathOf(*s.loaded), s.loaded->index, s.loaded->stamp, s.loaded->metrics)))
            break;
    return out.finish(m_engineVersion);
}

std::vector<unsigned char> MetricsCache::encode(std::span<const Record *const> records, std::uint32_t engineVersion)
{
    Encoder out;
    for (const Record *r : records)
        if (!out.add(r->file, r->index, r->stamp, r->metrics))
            break;
    return out.finish(engineVersion);
}

std::optional<std::vector<MetricsCache::Record>> MetricsCache::decode(std::span<const unsigned char> bytes,
                                                                      std::uint32_t engineVersion)
{
    Reader r(bytes);
    const std::optional<Header> header = readHeader(r, bytes.size(), engineVersion);
    if (!header)
        return std::nullopt;
    std::vector<Record> records(header->count);
    for (Record &rec : records) {
        const std::span<const unsigned char> path = readEntry(r, rec);
        if (path.empty())
            return std::nullopt;
        rec.file.assign(reinterpret_cast<const char *>(path.data()), path.size());
    }
    if (!readEnd(r, *header))
        return std::nullopt;
    return records;
}

bool MetricsCache::write(std::span<const unsigned char> bytes) const
{
    if (m_path.isEmpty() || bytes.size() > MaxFileBytes)
        return false;
    const QByteArray path = QFile::encodeName(m_path);
    const QFileInfo info(m_path);
    // Our own folder is private; those above it are made as any program's.
    QDir().mkpath(QFileInfo(info.absolutePath()).absolutePath());
    ::mkdir(QFile::encodeName(info.absolutePath()).constData(), 0700);
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeWhole(fd, bytes.data(), bytes.size());
    ok = ::close(fd) == 0 && ok;
    // Readers see the old file or the new one whole, never a part.
    if (!ok || ::rename(temp.constData(), path.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}
