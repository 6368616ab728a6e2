// Stand-ins for the touch-in screens.
#include "screens/pending.h"
#include "screens/screens.h"

// Message mode 0 still calls Msg; only kNoMsgLine, which is -1, skips it.
void ScrB3() { PendingScreen("ScrB3", 4, 0); }
void ScrB4() { PendingScreen("ScrB4", 10, 0); }
void ScrD3() { PendingScreen("ScrD3", 2, 0); }
void ScrD4() { PendingScreen("ScrD4", 9, 0); }
