// Stand-ins for the longitudinal grinding screens.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrB2() { PendingScreen("ScrB2", 33, 17); }
void ScrD2() { PendingScreen("ScrD2", 32, 49); }
