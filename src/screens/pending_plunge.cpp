// Stand-ins for the plunge grinding screens.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrB1() { PendingScreen("ScrB1", 26, 16); }
void ScrD1() { PendingScreen("ScrD1", 27, 48); }
