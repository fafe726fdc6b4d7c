#pragma once

class QQmlEngine;

// Compiles every QML file the app carries and opens the main window once; fails, naming the
// file, on any error or warning. Returns the process exit code.
int runSelfTest();
