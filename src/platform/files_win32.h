// The Windows file layer's own parts, for its tests. Private to the Windows
// platform files.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The operator's words for a failed file operation (GetLastError): "in use
// by another program", "the disk is full", or the system's message.
std::string FileErrorText(DWORD err);

// How much of a full path is its root, which no folder is made for: "C:\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\.\NAME\".
size_t PathRootLength(const std::wstring& path);

// The folders mkdir -p would make for `path`, outermost first, below its
// root.
std::vector<std::wstring> FoldersOnTheWay(const std::wstring& path);
