#pragma once

#include "CupsLibrary.h"

// For tests only: the spooler's library opened from another file, to show
// what printing does when it is missing or is not the library it should be.
class CupsLibraryTestAccess {
public:
    // Takes effect only before the process's first CupsLibrary::get().
    static void setFileName(const char *file) { CupsLibrary::s_fileName = file; }
};
