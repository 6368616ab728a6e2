// UTF-8, the program's own text, and UTF-16, the text of every Win32 call.
// Private to the Windows platform files.
#pragma once
#include <string>

std::wstring WideFromUtf8(const std::string& s);
std::string Utf8FromWide(const std::wstring& w);

// How many bytes at the start of `s` are whole UTF-8 sequences: a sequence
// cut at the end waits for its next bytes.
size_t WholeUtf8Prefix(const std::string& s);
