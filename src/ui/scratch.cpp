/*
 * Storage for the shared text buffers; zero-filled, both start empty.
 */
#include "ui/scratch.h"

char s[kScratchS];
char t[kScratchT];
