// Whole-file writes that never leave a damaged file: the data goes to a new
// temporary file in the same folder, is synced, renamed over the old file,
// and the folder is synced. On any error the old file stays as it was.
#pragma once
#include <cstddef>

bool WriteFileAtomic(const char* path, const void* data, size_t size);
