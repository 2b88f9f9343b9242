#pragma once

#include <QHash>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;
typedef struct hb_font_t hb_font_t;
struct FT_StreamRec_;

// FreeType faces kept open, bounded by count and by the bytes FreeType holds
// for them. A face is read through a stream that uses pread, never a memory
// map, so a file that shrinks or changes underneath gives read errors, not
// SIGBUS; a file that changed since it was opened, or was replaced by
// another, is opened again, once. Only regular files open, without blocking
// (FileWindow). A face that cannot be opened is remembered and not tried
// again.
class FaceCache {
public:
    static constexpr int MaxFaces = 96;
    static constexpr std::size_t MaxBytes = std::size_t(32) << 20;

    // One open face at one pixel size. Valid until the next acquire.
    struct OpenFace {
        FT_Face ft = nullptr;
        hb_font_t *hb = nullptr;
        // Unique for every opening of a file: what is cached from a face
        // keys on it, so a reopened file never shows what the old one held.
        std::uint64_t serial = 0;
        int px = 0;
        // Bitmap-only faces draw a strike of their own size, scaled by this.
        double scale = 1;
        bool bitmapOnly = false;
        std::int64_t fileSize = 0;
        explicit operator bool() const { return ft != nullptr; }
    };

private:
    struct Entry;
    struct Closer {
        FaceCache *cache = nullptr;
        void operator()(Entry *e) const;
    };

public:
    // A face opened apart from the cache in one slot's FreeType library, for
    // the thread holding that slot: either kept by the cache afterwards (on
    // the cache's own thread, keep()), or closed when it goes.
    using Uncached = std::unique_ptr<Entry, Closer>;

    FaceCache();
    ~FaceCache();
    FaceCache(const FaceCache &) = delete;
    FaceCache &operator=(const FaceCache &) = delete;

    // The face `id` (a number the caller gives each file and index) set to
    // px pixels; empty when the face cannot be opened or sized.
    OpenFace acquire(int id, const char *file, int index, int px);
    bool hasFailed(int id) const { return m_failed.contains(id); }
    void markFailed(int id) { m_failed.insert(id, true); }
    // Faces that failed are tried again (their files may be others now).
    void clearFailed() { m_failed.clear(); }
    // The serial of face `id` when it is open, without touching the file.
    std::optional<std::uint64_t> openSerial(int id) const;

    // Opens and sizes a face outside the cache, in the FreeType library of
    // `slot` (0: the cache's own). Threads may open faces at the same time
    // in different slots; a library's faces are opened and closed by one
    // thread at a time, and the cache's own thread touches only slot 0's.
    // Empty when the face cannot be opened or sized.
    Uncached openUncached(int slot, int id, const char *file, int index, int px);
    // Makes slots 1..count ready; on the cache's own thread.
    void reserveSlots(int count);
    // While held, no face is closed for the bounds (other threads may be
    // opening faces in the slots' libraries); trim() applies them again.
    void holdTrim(bool hold) { m_holdTrim = hold; }
    void trim();
    // A face of a slot's library evicted from the cache waits until a thread
    // holding that slot takes it to close it (dropping what this gives):
    // closing one frees as much as opening it allocated, off this thread.
    // Faces of the cache's own library close at once.
    std::vector<Uncached> takeExpired(int slot);
    // An uncached face this thread is done with: closed, or left to its slot.
    void discard(Uncached uncached);
    int expiredCount() const { return m_expiredCount; }
    bool hasExpired(int slot) const { return slot >= 0 && slot < int(m_expired.size()) && !m_expired[std::size_t(slot)].empty(); }

    // Between these, a face's file is checked for changes once, not at
    // every acquire: a paint of 224 map cells checks it once. Passes nest.
    void beginPass()
    {
        if (m_passes++ == 0)
            ++m_pass;
    }
    void endPass() { m_passes = std::max(0, m_passes - 1); }

    static OpenFace faceOf(const Uncached &uncached);
    // Asks the kernel to read the start of a file into its cache, without
    // waiting: a face opened soon after reads from memory, not the disk.
    // Any thread.
    static void readAhead(const char *file);
    // Takes an uncached face into the cache and gives the open face of its
    // id: that one, or the one already open (the uncached one is then
    // discarded).
    OpenFace keep(Uncached uncached);

    FT_Library library() const { return m_library; }
    std::size_t bytes() const;
    int openCount() const { return int(m_open.size()); }

private:
    static unsigned long readStream(FT_StreamRec_ *stream, unsigned long offset, unsigned char *buffer,
                                    unsigned long count);
    std::unique_ptr<Entry> openEntry(FT_Library library, int id, const char *file, int index);
    void closeEntry(Entry &e);
    Entry *open(int id, const char *file, int index);
    // Into the cache, as the most recently used, with a serial of its own.
    Entry *insert(std::unique_ptr<Entry> e);
    void close(std::list<std::unique_ptr<Entry>>::iterator it);
    // Out of the cache: closed here, or left to its slot's thread.
    void evict(std::list<std::unique_ptr<Entry>>::iterator it);
    static bool setSize(Entry &e, int px);
    static OpenFace faceOf(const Entry &e);

    struct Memory;
    std::unique_ptr<Memory> m_memory;
    FT_Library m_library = nullptr;
    std::list<std::unique_ptr<Entry>> m_open;   // most recent first
    QHash<int, std::list<std::unique_ptr<Entry>>::iterator> m_byId;
    QHash<int, bool> m_failed;
    std::uint64_t m_serial = 0;
    std::vector<FT_Library> m_libraries;   // the slots' own
    bool m_holdTrim = false;
    std::vector<std::vector<std::unique_ptr<Entry>>> m_expired;   // by slot
    int m_expiredCount = 0;
    std::uint64_t m_pass = 1;
    int m_passes = 0;
};
