// The POSIX side of the quit request (platform/quit.h) that the link thread
// polls. Private to the POSIX platform files.
#pragma once

// A non-blocking descriptor that becomes readable when a quit signal or
// SIGUSR1 is pending (-1 if it cannot be made), and the call that takes the
// pending signals: a quit request, or a summary request.
int OpenQuitSignalFd();
void TakeQuitSignals(int fd);
