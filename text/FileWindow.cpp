/*
 * Serves reads from one open file, through a single buffered window when they are small and
 * straight from the file when they are large. open() must succeed first; it fixes the size that
 * bounds later reads, and close() resets that state.
 */
#include "FileWindow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool FileWindow::open(const char *file, struct stat *st)
{
    close();
    if (!file)
        return false;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer, for
    // ever; a regular file reads as it would without it.
    m_fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0)
        return false;
    struct stat own {};
    // The caller's struct is filled even when the checks below refuse the file.
    struct stat &s = st ? *st : own;
    if (::fstat(m_fd, &s) != 0 || !S_ISREG(s.st_mode) || s.st_size < 0) {
        close();
        return false;
    }
    m_fileSize = std::uint64_t(s.st_size);
    return true;
}

void FileWindow::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fileSize = 0;
    // An empty window makes the next small read refill it, so bytes of an earlier file are not
    // served; the buffer itself is kept.
    m_start = 0;
    m_size = 0;
}

std::size_t FileWindow::readDirect(std::uint64_t offset, unsigned char *to, std::size_t count) const
{
    if (offset >= m_fileSize)
        return 0;
    count = std::size_t(std::min<std::uint64_t>(count, m_fileSize - offset));
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, to + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

std::size_t FileWindow::read(std::uint64_t offset, unsigned char *to, std::size_t count)
{
    if (m_fd < 0 || count == 0)
        return 0;
    // The window starts at most 1023 bytes below the offset, leaving at least 3073 of its 4096
    // bytes for a request of up to 1024.
    if (count > WindowBytes / 4)
        return readDirect(offset, to, count);
    if (offset < m_start || offset + count > m_start + m_size) {
        if (!m_window)
            m_window = std::make_unique<unsigned char[]>(WindowBytes);
        // At a boundary below the offset, so that reads a little before the
        // last one still hit.
        m_start = offset & ~std::uint64_t(1023);
        m_size = readDirect(m_start, m_window.get(), WindowBytes);
        if (offset + count > m_start + m_size) {
            // With a file of 5100 bytes, 200 bytes at 5000 load the window from 4096 with 1004
            // bytes, and 100 are returned.
            const std::size_t have = offset < m_start + m_size ? std::size_t(m_start + m_size - offset) : 0;
            if (have > 0)
                std::memcpy(to, m_window.get() + (offset - m_start), have);
            return have;
        }
    }
    std::memcpy(to, m_window.get() + (offset - m_start), count);
    return count;
}
