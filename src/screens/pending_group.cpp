// Stand-ins for the group grinding screens.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrB10() { PendingScreen("ScrB10", 14, 25); }
void ScrD10() { PendingScreen("ScrD10", 16, 57); }
