// Stand-ins for the dressing screens.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrE1() { PendingScreen("ScrE1", 1, 64); }
void ScrB11() { PendingScreen("ScrB11", 38, 26); }
