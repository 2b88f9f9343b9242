#include "CupsLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {

template <typename Function>
bool find(void *handle, const char *name, Function &f)
{
    f = reinterpret_cast<Function>(dlsym(handle, name));
    return f != nullptr;
}

std::optional<CupsLibrary> open(const char *file)
{
    // Bound now: a library that cannot be fully loaded fails here, not in
    // the middle of a print.
    void *handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    CupsLibrary lib;
    if (find(handle, "cupsGetNamedDest", lib.getNamedDest) && find(handle, "cupsCopyDestInfo", lib.copyDestInfo)
        && find(handle, "cupsFindDestDefault", lib.findDestDefault) && find(handle, "ippGetResolution", lib.getResolution)
        && find(handle, "cupsFreeDestInfo", lib.freeDestInfo) && find(handle, "cupsFreeDests", lib.freeDests))
        return lib;   // the handle stays open for the life of the process
    dlclose(handle);
    return std::nullopt;
}

} // namespace

const CupsLibrary *CupsLibrary::get()
{
    static const std::optional<CupsLibrary> lib = open(s_fileName);
    return lib ? &*lib : nullptr;
}
