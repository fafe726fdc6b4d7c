#pragma once

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

// Makes `process`, once started, end when the test process ends however it ends, so a test that
// aborts leaves no window or X server behind holding CTest's output open.
inline void endWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
