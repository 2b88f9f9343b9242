/*
 * Opens font files as FreeType faces at a pixel size and keeps them in a most-recent-first list,
 * with a hash from id to list position. acquire() finds or opens a face, checks that its file is
 * unchanged, sizes it and then trims the list. Threads can instead open faces in a slot's own
 * library through openUncached() and hand them over with keep(). An evicted slot face waits in
 * m_expired until takeExpired() gives it out, while faces of the cache's own library close at
 * once. The FreeType libraries share one counting allocator, whose total feeds trim().
 */
#include "FaceCache.h"

#include "FileWindow.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYSTEM_H
#include <hb-ft.h>
#include <hb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

// FreeType's allocations go through here, so the cache knows how many bytes
// its faces hold.
struct FaceCache::Memory {
    FT_MemoryRec_ rec{};
    // Faces are opened and rendered on several threads at once.
    std::atomic<std::size_t> bytes = 0;

    // Room in front of each block for its size, and wide enough that the pointer handed out keeps
    // malloc's alignment. With a header of 16, a request for 100 bytes allocates 116, counts 100
    // and returns p + 16.
    static constexpr std::size_t Header = alignof(std::max_align_t);

    static void *alloc(FT_Memory m, long size)
    {
        auto *self = static_cast<Memory *>(m->user);
        auto *p = static_cast<unsigned char *>(std::malloc(Header + std::size_t(size)));
        if (!p)
            return nullptr;
        std::memcpy(p, &size, sizeof size);
        self->bytes += std::size_t(size);
        return p + Header;
    }
    static void free(FT_Memory m, void *block)
    {
        if (!block)
            return;
        auto *self = static_cast<Memory *>(m->user);
        auto *p = static_cast<unsigned char *>(block) - Header;
        long size = 0;
        std::memcpy(&size, p, sizeof size);
        self->bytes -= std::size_t(size);
        std::free(p);
    }
    static void *realloc(FT_Memory m, long, long newSize, void *block)
    {
        auto *self = static_cast<Memory *>(m->user);
        if (!block)
            return alloc(m, newSize);
        auto *p = static_cast<unsigned char *>(block) - Header;
        long oldSize = 0;
        std::memcpy(&oldSize, p, sizeof oldSize);
        auto *q = static_cast<unsigned char *>(std::realloc(p, Header + std::size_t(newSize)));
        // The old block, its stored size and the count are still untouched here, so FreeType can
        // go on using the block after a failure.
        if (!q)
            return nullptr;
        std::memcpy(q, &newSize, sizeof newSize);
        self->bytes += std::size_t(newSize);
        self->bytes -= std::size_t(oldSize);
        return q + Header;
    }
};

// Must stay at one address while its face is open: FreeType keeps a pointer to `stream`, and the
// stream's descriptor points back to the entry. Moving the unique_ptr that owns it is fine.
struct FaceCache::Entry {
    int id = -1;
    std::uint64_t checkedPass = 0;   // the pass its file was last checked in
    int slot = 0;   // whose FreeType library holds it
    FileWindow file;
    struct stat opened {};
    FT_StreamRec stream{};
    FT_Face ft = nullptr;
    hb_font_t *hb = nullptr;
    std::uint64_t serial = 0;
    int px = 0;
    double scale = 1;
};


unsigned long FaceCache::readStream(FT_StreamRec_ *stream, unsigned long offset, unsigned char *buffer,
                                    unsigned long count)
{
    // A count of zero is a seek: nonzero means it failed.
    if (count == 0)
        return offset > stream->size ? 1 : 0;
    auto *e = static_cast<Entry *>(stream->descriptor.pointer);
    return e->file.read(offset, buffer, count);
}

namespace {

// Inode and device tell a replaced file, even under the same path; size and modification time to
// the nanosecond tell one rewritten in place.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

FaceCache::FaceCache() : m_memory(std::make_unique<Memory>())
{
    // FreeType passes the record back to each callback, which finds the counter through `user`.
    m_memory->rec.user = m_memory.get();
    m_memory->rec.alloc = &Memory::alloc;
    m_memory->rec.free = &Memory::free;
    m_memory->rec.realloc = &Memory::realloc;
    if (FT_New_Library(&m_memory->rec, &m_library) != 0) {
        m_library = nullptr;
        return;
    }
    // FT_New_Library gives a library without font drivers, unlike FT_Init_FreeType; no face would
    // open without this.
    FT_Add_Default_Modules(m_library);
    FT_Set_Default_Properties(m_library);
}

// Faces go before the libraries they live in, and m_memory, a member, outlives both. An Uncached
// still held elsewhere must be dropped before this runs, since closing it needs its library.
FaceCache::~FaceCache()
{
    for (std::vector<std::unique_ptr<Entry>> &expired : m_expired)
        for (std::unique_ptr<Entry> &e : expired)
            closeEntry(*e);
    while (!m_open.empty())
        close(m_open.begin());
    for (FT_Library library : m_libraries)
        FT_Done_Library(library);
    if (m_library)
        FT_Done_Library(m_library);
}

std::size_t FaceCache::bytes() const
{
    return m_memory->bytes;
}

std::unique_ptr<FaceCache::Entry> FaceCache::openEntry(FT_Library library, int id, const char *file, int index)
{
    if (!library || !file)
        return nullptr;
    auto e = std::make_unique<Entry>();
    e->id = id;
    if (!e->file.open(file, &e->opened))
        return nullptr;
    // Sizes from 1 to 0x7FFFFFFF pass; an empty file is turned away before FreeType sees it.
    if (e->opened.st_size <= 0 || e->opened.st_size > 0x7FFFFFFF) {
        e->file.close();
        return nullptr;
    }
    e->stream.descriptor.pointer = e.get();
    e->stream.size = static_cast<unsigned long>(e->opened.st_size);
    // No close callback is set, so FreeType leaves the file open and closing it falls to this
    // class, on failure below or in closeEntry().
    e->stream.read = readStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &e->stream;
    if (FT_Open_Face(library, &args, index, &e->ft) != 0) {
        e->ft = nullptr;
        e->file.close();
        return nullptr;
    }
    // A symbol font has no Unicode map; its own map is the one to use.
    if (!e->ft->charmap && e->ft->num_charmaps > 0) {
        // The first map is the fallback; where several are symbol maps, the last of them wins.
        FT_CharMap pick = e->ft->charmaps[0];
        for (int i = 0; i < e->ft->num_charmaps; ++i)
            if (e->ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
                pick = e->ft->charmaps[i];
        FT_Set_Charmap(e->ft, pick);
    }
    return e;
}

void FaceCache::closeEntry(Entry &e)
{
    // The HarfBuzz font holds a reference to the face, so it goes first; FT_Done_Face can then
    // free the face while its file is still open.
    if (e.hb)
        hb_font_destroy(e.hb);
    if (e.ft)
        FT_Done_Face(e.ft);
    e.file.close();
    e.hb = nullptr;
    e.ft = nullptr;
}

void FaceCache::Closer::operator()(Entry *e) const
{
    if (!e)
        return;
    cache->closeEntry(*e);
    delete e;
}

FaceCache::Entry *FaceCache::open(int id, const char *file, int index)
{
    std::unique_ptr<Entry> e = openEntry(m_library, id, file, index);
    return e ? insert(std::move(e)) : nullptr;
}

// The id must not be in the cache already, or its older entry would stay in the list with no way
// to find it. Serials start at 1 and are given here, so a face not yet kept has 0. List iterators
// survive other insertions and splices, which lets m_byId store them.
FaceCache::Entry *FaceCache::insert(std::unique_ptr<Entry> e)
{
    e->serial = ++m_serial;
    const int id = e->id;
    m_open.push_front(std::move(e));
    m_byId.insert(id, m_open.begin());
    return m_open.front().get();
}

void FaceCache::close(std::list<std::unique_ptr<Entry>>::iterator it)
{
    closeEntry(**it);
    // Needs the entry's id, so it comes before the erase that deletes the entry.
    m_byId.remove((*it)->id);
    m_open.erase(it);
}

void FaceCache::reserveSlots(int count)
{
    // Growing the vector may move it while openUncached() reads it, so no thread may be opening
    // faces meanwhile. After a failure the remaining slots have no library, and opening in them
    // gives an empty result.
    while (int(m_libraries.size()) < count) {
        FT_Library library = nullptr;
        if (FT_New_Library(&m_memory->rec, &library) != 0)
            break;
        FT_Add_Default_Modules(library);
        FT_Set_Default_Properties(library);
        m_libraries.push_back(library);
    }
}

FaceCache::Uncached FaceCache::openUncached(int slot, int id, const char *file, int index, int px)
{
    // Slot 3 uses m_libraries[2]; a slot beyond those reserved gets null, which openEntry()
    // refuses.
    FT_Library library = slot <= 0 ? m_library : slot <= int(m_libraries.size()) ? m_libraries[std::size_t(slot - 1)] : nullptr;
    // Owned through the Closer before sizing, so that the reset below closes the face as well as
    // deleting the entry.
    Uncached uncached(openEntry(library, id, file, index).release(), Closer{this});
    if (uncached)
        uncached->slot = std::max(slot, 0);
    if (uncached && !setSize(*uncached, px))
        uncached.reset();
    return uncached;
}

FaceCache::OpenFace FaceCache::faceOf(const Entry &e)
{
    OpenFace out;
    out.ft = e.ft;
    out.hb = e.hb;
    out.serial = e.serial;
    out.px = e.px;
    out.scale = e.scale;
    out.bitmapOnly = !FT_IS_SCALABLE(e.ft);
    out.fileSize = std::int64_t(e.opened.st_size);
    return out;
}

void FaceCache::readAhead(const char *file)
{
    // Most faces are smaller than this; of a larger one the start holds
    // the tables every opening reads.
    constexpr off_t Bytes = off_t(1) << 20;
    // As a face is opened: a FIFO or a device must not hold the thread.
    FileWindow window;
    if (!window.open(file))
        return;
    ::posix_fadvise(window.fd(), 0, Bytes, POSIX_FADV_WILLNEED);
}

FaceCache::OpenFace FaceCache::faceOf(const Uncached &uncached)
{
    return uncached ? faceOf(*uncached) : OpenFace{};
}

FaceCache::OpenFace FaceCache::keep(Uncached uncached)
{
    if (!uncached)
        return {};
    // One entry an id: the open face wins and keeps its own pixel size, which may differ from that
    // of the face brought in.
    if (auto it = m_byId.find(uncached->id); it != m_byId.end()) {
        discard(std::move(uncached));
        return faceOf(***it);
    }
    const OpenFace out = faceOf(*insert(std::unique_ptr<Entry>(uncached.release())));
    trim();
    return out;
}

// Leaves the order of use alone and does not notice a changed file; acquire() does both.
std::optional<std::uint64_t> FaceCache::openSerial(int id) const
{
    if (auto it = m_byId.constFind(id); it != m_byId.constEnd())
        return (**it)->serial;
    return std::nullopt;
}

bool FaceCache::setSize(Entry &e, int px)
{
    if (e.px == px)
        return true;
    FT_Face f = e.ft;
    // Cleared until the new size is set, so a failure part way is not taken for the old size by
    // the test above.
    e.px = 0;
    if (FT_IS_SCALABLE(f)) {
        // Sizes are in 64ths of a point, and a resolution of 0 means 72 dpi, where a point is a
        // pixel: 12 px is passed as 768.
        if (FT_Set_Char_Size(f, 0, FT_F26Dot6(px) * 64, 0, 0) != 0)
            return false;
        e.scale = 1;
    } else {
        // The smallest strike at least as large, else the largest; drawn
        // scaled to the size asked for.
        if (f->num_fixed_sizes <= 0)
            return false;
        // With strikes of 16, 32 and 64 and 20 px wanted, 16 gives way to 32, and 64 is passed
        // over as larger than needed; the scale is then 1280 / 2048 = 0.625. For 100 px the choice
        // climbs to 64, scaled by 1.5625.
        int best = 0;
        for (int i = 1; i < f->num_fixed_sizes; ++i) {
            const FT_Pos have = f->available_sizes[best].y_ppem, cand = f->available_sizes[i].y_ppem;
            const FT_Pos want = FT_Pos(px) * 64;
            if ((have < want && cand > have) || (cand >= want && cand < have))
                best = i;
        }
        if (FT_Select_Size(f, best) != 0 || f->available_sizes[best].y_ppem <= 0)
            return false;
        e.scale = double(px) * 64 / double(f->available_sizes[best].y_ppem);
    }
    if (!e.hb) {
        e.hb = hb_ft_font_create_referenced(f);
        // Linear advances: the same on screen and on paper, and read from
        // the metrics tables without loading glyphs.
        hb_ft_font_set_load_flags(e.hb, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
    } else {
        // HarfBuzz took its scale from the face at the former size and must be told to read it
        // again.
        hb_ft_font_changed(e.hb);
    }
    e.px = px;
    return true;
}

FaceCache::OpenFace FaceCache::acquire(int id, const char *file, int index, int px)
{
    if (m_failed.contains(id))
        return {};
    Entry *e = nullptr;
    if (auto it = m_byId.find(id); it != m_byId.end()) {
        auto pos = *it;
        // The path, not the open file: a file replaced by another (a FIFO,
        // a directory) is a change too, and stat() opens nothing.
        struct stat now {};
        // Inside a pass, an entry already checked skips stat(). m_pass starts at 1, so the 0 of a
        // newly opened entry matches no pass and its file is checked at the next acquire.
        if ((m_passes > 0 && (*pos)->checkedPass == m_pass)
            || (file && ::stat(file, &now) == 0 && sameFile(now, (*pos)->opened))) {
            (*pos)->checkedPass = m_pass;
            // Moves the node to the front without invalidating the iterator in m_byId.
            m_open.splice(m_open.begin(), m_open, pos);
            e = pos->get();
        } else {
            // `e` stays null, so the file is opened anew below, under a new serial.
            evict(pos);
        }
    }
    if (!e) {
        e = open(id, file, index);
        if (!e) {
            markFailed(id);
            return {};
        }
    }
    // A face that cannot take the size is given up like one that cannot be
    // opened, rather than tried again at every paint.
    if (!setSize(*e, px)) {
        markFailed(id);
        return {};
    }
    // The face is at the front of the list by now, whether found or opened, and trim() spares the
    // front, so these pointers outlast it.
    const OpenFace out = faceOf(*e);
    trim();
    return out;
}

void FaceCache::discard(Uncached uncached)
{
    if (!uncached)
        return;
    // A plain unique_ptr does not close the face when it deletes the entry, so closeEntry() has to
    // run first, here or through a Closer later.
    std::unique_ptr<Entry> e(uncached.release());
    if (e->slot <= 0) {
        closeEntry(*e);
        return;
    }
    // Indexed by slot number itself: slot 3 needs four lists, and the one for slot 0 stays empty.
    if (int(m_expired.size()) <= e->slot)
        m_expired.resize(std::size_t(e->slot) + 1);
    m_expired[std::size_t(e->slot)].push_back(std::move(e));
    ++m_expiredCount;
}

void FaceCache::evict(std::list<std::unique_ptr<Entry>>::iterator it)
{
    if ((*it)->slot <= 0) {
        close(it);
        return;
    }
    m_byId.remove((*it)->id);
    // Releasing leaves a null pointer in the node, so the erase below does not delete the entry
    // being handed on.
    Uncached uncached(it->release(), Closer{this});
    m_open.erase(it);
    discard(std::move(uncached));
}

// A slot's face frees no bytes until its thread closes it. Once one is waiting, the byte bound
// therefore stops evicting, or the loop would empty the cache down to one face; the count bound
// still applies.
void FaceCache::trim()
{
    if (m_holdTrim)
        return;
    // The face just used stays, whatever it costs. Over the bytes, faces
    // waiting to close are let go first.
    while (m_open.size() > 1 && (int(m_open.size()) > MaxFaces || (bytes() > MaxBytes && m_expiredCount == 0)))
        evict(std::prev(m_open.end()));
}

// The lists and the count have no lock, so this must not overlap discard() or trim(). Each face
// closes on the thread that drops the result.
std::vector<FaceCache::Uncached> FaceCache::takeExpired(int slot)
{
    std::vector<Uncached> taken;
    if (!hasExpired(slot))
        return taken;
    for (std::unique_ptr<Entry> &e : m_expired[std::size_t(slot)])
        taken.emplace_back(e.release(), Closer{this});
    // Lowered when faces are taken, not when they close, so trim() may evict for bytes again
    // before their memory is back.
    m_expiredCount -= int(taken.size());
    m_expired[std::size_t(slot)].clear();
    return taken;
}
