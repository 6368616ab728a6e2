// Outside text (a file's line, an argument, a device's name) as a console
// line may show it: control characters, bytes that are no UTF-8, and the
// invisible or reordering characters (C1 controls, the byte-order mark,
// zero-width and bidirectional marks) become \xHH, one per byte, so that a
// message can neither drive the console nor hide what it quotes. Plain
// text, other letters and signs included, stays as it is. Applying it twice
// changes nothing more. Plain header.
#pragma once
#include <string>
#include <string_view>

std::string Printable(std::string_view text);
