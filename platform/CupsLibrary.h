#pragma once

#include <cups/cups.h>

// The spooler's client library, opened the first time a queue's own settings
// are asked for rather than linked: it and the TLS, Kerberos and
// service-discovery libraries it loads cost megabytes and run their
// constructors at every start, while nothing before a print needs them.
// Only the functions the program calls are looked up.
class CupsLibrary {
public:
    // The library with every function below found, opened at the first call
    // (once per process, from any thread); null when it cannot be opened or
    // lacks one of them, which callers take as "no such queue".
    static const CupsLibrary *get();

    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&::cupsFindDestDefault) findDestDefault = nullptr;
    decltype(&::ippGetResolution) getResolution = nullptr;
    decltype(&::cupsFreeDestInfo) freeDestInfo = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;

private:
    friend class CupsLibraryTestAccess;
    // The file dlopen() is given; a test names another (CupsLibraryTesting.h).
    static inline const char *s_fileName = "libcups.so.2";
};
