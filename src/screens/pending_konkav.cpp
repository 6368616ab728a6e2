// Stand-ins for the concave/convex grinding screens.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrKKP() { PendingScreen("ScrKKP", 15, 15); }
void ScrKK() { PendingScreen("ScrKK", 13, 255); }
