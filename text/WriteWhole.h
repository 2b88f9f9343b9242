#pragma once

#include <cstddef>

// Writes all `n` bytes to `fd`, writing again after a short or interrupted
// write; false on an error or when nothing more can be written.
bool writeWhole(int fd, const void *data, std::size_t n);
