#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct stat;

// A font file read at offsets with pread, never a memory map, so a file that
// shrinks or changes underneath gives short reads, not SIGBUS. Only a regular
// file opens, without blocking (a FIFO, a device or a directory put where a
// font was is refused at once), and nothing past the size it had when opened
// is read, so a file that goes on growing is read as it was. Small reads
// (a glyph, a table entry) come from a window of the file, so that reads
// lying close together cost one system call and the rest are copies.
class FileWindow {
public:
    static constexpr std::size_t WindowBytes = 4096;

    FileWindow() = default;
    ~FileWindow() { close(); }
    FileWindow(const FileWindow &) = delete;
    FileWindow &operator=(const FileWindow &) = delete;

    // False when the file cannot be opened for reading or is not a regular
    // file. `st`, when given, gets what fstat said of it.
    bool open(const char *file, struct stat *st = nullptr);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The size at opening: reads end there.
    std::uint64_t size() const { return m_fileSize; }

    // Up to `count` bytes at `offset`: fewer only at the end of the file or
    // on a read error.
    std::size_t read(std::uint64_t offset, unsigned char *to, std::size_t count);
    // All `count` bytes, or false.
    bool readAll(std::uint64_t offset, unsigned char *to, std::size_t count)
    {
        return read(offset, to, count) == count;
    }

private:
    // pread until `count` bytes, the end of the file or an error; an
    // interrupted call is made again.
    std::size_t readDirect(std::uint64_t offset, unsigned char *to, std::size_t count) const;

    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
    std::unique_ptr<unsigned char[]> m_window;   // made at the first small read
    std::uint64_t m_start = 0;
    std::size_t m_size = 0;
};
