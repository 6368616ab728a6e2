// The two scratch text buffers shared by the screens and the message line
// within one frame: s for labels, composed lines and message lines, t for
// single converted numbers. Neither carries meaning from one frame to the
// next, and every widget that writes one says so.
#pragma once

constexpr int kScratchS = 256, kScratchT = 64;
extern char s[kScratchS];
extern char t[kScratchT];
