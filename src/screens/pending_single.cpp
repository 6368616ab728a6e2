// Stand-ins for the screens of the single "P" and "A" programs.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrB6() { PendingScreen("ScrB6", 28, 21); }
void ScrD6() { PendingScreen("ScrD6", 21, 53); }
void ScrB7() { PendingScreen("ScrB7", 31, 22); }
void ScrD7() { PendingScreen("ScrD7", 6, 54); }
