// Whole-file writes that never leave a damaged file: the data goes to a new
// temporary file in the same folder, is synced, renamed over the old file,
// and the folder is synced. On any error the old file stays as it was.
// And the folder the terminal keeps its files in.
#pragma once
#include <cstddef>
#include <string>

bool WriteFileAtomic(const char* path, const void* data, size_t size);

// Makes `folder` (with the folders above it) unless it is there, checks
// that it can be written, and gives its absolute name. An empty `folder` is
// the current one, taken as it is (its name, or "" when it has none). False
// with a short reason when `folder` cannot be used.
bool UseFolder(const std::string& folder, std::string* absolute, std::string* reason);
