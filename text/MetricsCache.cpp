#include "MetricsCache.h"

#include "HomeFolders.h"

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

std::uint64_t fnv1a(std::span<const unsigned char> bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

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

class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    bool has(std::size_t n) const { return n <= m_bytes.size() - m_at; }
    std::size_t at() const { return m_at; }
    // Callers check has() first.
    std::uint8_t u8() { return m_bytes[m_at++]; }
    std::uint16_t u16() { return std::uint16_t(get(2)); }
    std::uint32_t u32() { return std::uint32_t(get(4)); }
    std::int32_t i32() { return std::int32_t(std::uint32_t(get(4))); }
    std::uint64_t u64() { return get(8); }
    std::int64_t i64() { return std::int64_t(get(8)); }
    std::span<const unsigned char> take(std::size_t n)
    {
        const auto s = m_bytes.subspan(m_at, n);
        m_at += n;
        return s;
    }

private:
    std::uint64_t get(int n)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(m_bytes[m_at + std::size_t(i)]) << (8 * i);
        m_at += std::size_t(n);
        return v;
    }
    std::span<const unsigned char> m_bytes;
    std::size_t m_at = 0;
};

bool sane(int v) { return v > -MaxMetric && v < MaxMetric; }

bool readEntry(Reader &r, MetricsCache::Record &rec)
{
    if (!r.has(EntryBytes))
        return false;
    const std::size_t pathLength = r.u16();
    const std::uint8_t kind = r.u8();
    const std::uint8_t flags = r.u8();
    rec.index = r.i32();
    rec.stamp.size = r.i64();
    rec.stamp.mtimeNs = r.i64();
    rec.stamp.ctimeNs = r.i64();
    rec.stamp.inode = r.u64();
    MetricsCache::Metrics &m = rec.metrics;
    m.tables.upem = r.u16();
    m.tables.ascent = r.i32();
    m.tables.descent = r.i32();
    const std::size_t sizes = r.u8();
    if (pathLength == 0 || pathLength > MetricsCache::MaxPathBytes || kind > 1 || (flags & ~7u)
        || sizes > MetricsCache::MaxSizes || rec.stamp.size < 0)
        return false;
    m.kind = MetricsCache::Metrics::Kind(kind);
    m.symbol = flags & 1;
    m.tables.symbol = flags & 2;
    m.tables.negateDescent = flags & 4;
    if (m.kind == MetricsCache::Metrics::Kind::Tables) {
        // As the reader accepts them: a design size it takes, values of the
        // tables' 16 bits.
        if (m.tables.upem < 16 || m.tables.upem > 16384 || sizes != 0 || m.tables.ascent < -32768
            || m.tables.ascent > 65535 || m.tables.descent < -32768 || m.tables.descent > 65535)
            return false;
    } else if (m.tables.upem != 0 || m.tables.ascent != 0 || m.tables.descent != 0 || flags & 6) {
        return false;
    }
    if (!r.has(sizes * SizeBytes + pathLength))
        return false;
    m.sizes.resize(sizes);
    for (MetricsCache::SizedMetrics &s : m.sizes) {
        s.px = r.u16();
        s.ascent = r.i32();
        s.descent = r.i32();
        if (s.px == 0 || !sane(s.ascent) || !sane(s.descent))
            return false;
    }
    const auto path = r.take(pathLength);
    if (std::find(path.begin(), path.end(), 0) != path.end())
        return false;
    rec.file.assign(reinterpret_cast<const char *>(path.data()), path.size());
    return true;
}

bool writeAll(int fd, const unsigned char *p, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::write(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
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

std::string MetricsCache::keyOf(const char *file, int index)
{
    std::string key(file);
    key.push_back('\0');
    key.append(reinterpret_cast<const char *>(&index), sizeof index);
    return key;
}

bool MetricsCache::load()
{
    m_loaded.clear();
    m_byKey.clear();
    m_savedLoaded = 0;
    if (m_path.isEmpty())
        return false;
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    std::vector<unsigned char> bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0
           && std::uint64_t(st.st_size) <= MaxFileBytes;
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                got += std::size_t(n);
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    std::optional<std::vector<Record>> records = decode(bytes, m_engineVersion);
    if (!records)
        return false;
    m_loaded = std::move(*records);
    m_byKey.reserve(m_loaded.size());
    for (std::size_t i = 0; i < m_loaded.size(); ++i)
        m_byKey[keyOf(m_loaded[i].file.c_str(), m_loaded[i].index)] = i;   // a later duplicate wins
    m_savedLoaded = m_loaded.size();
    return true;
}

const MetricsCache::Metrics *MetricsCache::find(const char *file, int index, const Stamp &stamp) const
{
    const auto it = m_byKey.find(keyOf(file, index));
    if (it == m_byKey.end())
        return nullptr;
    const Record &r = m_loaded[it->second];
    return r.stamp == stamp ? &r.metrics : nullptr;
}

void MetricsCache::put(const char *file, int index, const Stamp &stamp, Metrics metrics)
{
    if (metrics.sizes.size() > MaxSizes || std::strlen(file) > MaxPathBytes || !*file)
        return;
    if (metrics.kind == Metrics::Kind::FreeType)
        metrics.tables = SfntMetrics{};
    else
        metrics.sizes.clear();
    Record &r = m_fresh[keyOf(file, index)];
    r.file = file;
    r.index = index;
    r.stamp = stamp;
    r.metrics = std::move(metrics);
    ++m_changes;
}

MetricsCache::Record *MetricsCache::freshRecord(const char *file, int index)
{
    const std::string key = keyOf(file, index);
    if (auto it = m_fresh.find(key); it != m_fresh.end())
        return &it->second;
    const auto it = m_byKey.find(key);
    if (it == m_byKey.end())
        return nullptr;
    return &(m_fresh[key] = m_loaded[it->second]);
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
    std::vector<const Record *> records;
    records.reserve(faces.size());
    std::size_t loaded = 0;
    for (const Face &f : faces) {
        if (!f.file)
            continue;
        const std::string key = keyOf(f.file, f.index);
        if (auto it = m_fresh.find(key); it != m_fresh.end()) {
            records.push_back(&it->second);
        } else if (auto lt = m_byKey.find(key); lt != m_byKey.end()) {
            records.push_back(&m_loaded[lt->second]);
            ++loaded;
        }
    }
    if (m_changes == m_savedChanges && loaded == m_savedLoaded)
        return std::nullopt;
    m_savedChanges = m_changes;
    m_savedLoaded = loaded;
    return encode(records, m_engineVersion);
}

std::vector<unsigned char> MetricsCache::encode(std::span<const Record *const> records, std::uint32_t engineVersion)
{
    std::vector<unsigned char> out(HeaderBytes);
    Writer w(out);
    std::uint32_t count = 0;
    for (const Record *r : records) {
        const Metrics &m = r->metrics;
        const std::size_t bytes = EntryBytes + m.sizes.size() * SizeBytes + r->file.size();
        if (count >= MaxEntries || out.size() + bytes > MaxFileBytes)
            break;
        if (r->file.empty() || r->file.size() > MaxPathBytes || m.sizes.size() > MaxSizes)
            continue;
        w.u16(std::uint16_t(r->file.size()));
        w.u8(std::uint8_t(m.kind));
        w.u8(std::uint8_t((m.symbol ? 1 : 0) | (m.tables.symbol ? 2 : 0) | (m.tables.negateDescent ? 4 : 0)));
        w.u32(std::uint32_t(r->index));
        w.u64(std::uint64_t(r->stamp.size));
        w.u64(std::uint64_t(r->stamp.mtimeNs));
        w.u64(std::uint64_t(r->stamp.ctimeNs));
        w.u64(r->stamp.inode);
        w.u16(m.tables.upem);
        w.u32(std::uint32_t(m.tables.ascent));
        w.u32(std::uint32_t(m.tables.descent));
        w.u8(std::uint8_t(m.sizes.size()));
        for (const SizedMetrics &s : m.sizes) {
            w.u16(std::uint16_t(s.px));
            w.u32(std::uint32_t(s.ascent));
            w.u32(std::uint32_t(s.descent));
        }
        w.bytes(r->file.data(), r->file.size());
        ++count;
    }
    const std::span<const unsigned char> payload(out.data() + HeaderBytes, out.size() - HeaderBytes);
    std::vector<unsigned char> header;
    Writer h(header);
    h.bytes(Magic, sizeof Magic);
    h.u32(FormatVersion);
    h.u32(SfntMetricsVersion);
    h.u32(engineVersion);
    h.u32(count);
    h.u32(std::uint32_t(payload.size()));
    h.u64(fnv1a(payload));
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

std::optional<std::vector<MetricsCache::Record>> MetricsCache::decode(std::span<const unsigned char> bytes,
                                                                      std::uint32_t engineVersion)
{
    if (bytes.size() < HeaderBytes || bytes.size() > MaxFileBytes
        || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        return std::nullopt;
    Reader r(bytes);
    r.take(sizeof Magic);
    const std::uint32_t format = r.u32(), reader = r.u32(), engine = r.u32();
    const std::uint32_t count = r.u32(), payloadBytes = r.u32();
    const std::uint64_t sum = r.u64();
    if (format != FormatVersion || reader != SfntMetricsVersion || engine != engineVersion || count > MaxEntries
        || payloadBytes != bytes.size() - HeaderBytes || sum != fnv1a(bytes.subspan(HeaderBytes))
        || count > payloadBytes / EntryBytes)
        return std::nullopt;
    std::vector<Record> records(count);
    for (Record &rec : records)
        if (!readEntry(r, rec))
            return std::nullopt;
    if (r.at() != bytes.size())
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
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    ok = ::close(fd) == 0 && ok;
    // Readers see the old file or the new one whole, never a part.
    if (!ok || ::rename(temp.constData(), path.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}
