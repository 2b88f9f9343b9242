/*
 * Loops over write(), keeping p at the first unwritten byte and n at the count left.
 */
#include "WriteWhole.h"

#include <cerrno>
#include <unistd.h>

bool writeWhole(int fd, const void *data, std::size_t n)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (n > 0) {
        const ssize_t got = ::write(fd, p, n);
        // The signal came before any byte was written, so p and n still hold.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}
