#pragma once

#include <QString>

// Whether a path is a font file worth handing to fontconfig, found out
// without ever blocking: a folder, FIFO, device or socket is refused from
// its stat alone, and FreeType reads the file through a bounded stream of
// reads, never a memory map, so a file cut short gives errors, not SIGBUS.
class FontFileCheck {
public:
    // Files larger than this are not read at all: the largest font files
    // (CJK collections) are a few tens of megabytes.
    static constexpr qint64 MaxBytes = qint64(256) << 20;

    // Empty when FreeType opens a face in the file; else why not, as a
    // clause for "Cannot open 'NAME': ..." ("not a font file").
    static QString problem(const QString &path);
    // The message for a file that cannot be opened.
    static QString message(const QString &path, const QString &problem);
};
