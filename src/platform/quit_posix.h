// The POSIX side of the quit request (platform/quit.h) that the link thread
// polls. Private to the POSIX platform files.
#pragma once

// A non-blocking descriptor that becomes readable when a quit signal is
// pending (-1 if it cannot be made), and the call that takes the pending
// signals and requests the quit.
int OpenQuitSignalFd();
void TakeQuitSignals(int fd);
