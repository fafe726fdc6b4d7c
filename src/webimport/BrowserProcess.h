#pragma once

// What the browser engine needs from the process before the application object exists: the
// shared OpenGL contexts it asks for, and, only when running as root (a CI container), Chromium's
// sandbox switched off, since Chromium refuses to start a sandbox as root. Links nothing of the
// browser engine, so calling it costs nothing until the import screen opens.
namespace BrowserProcess {

void prepare();

} // namespace BrowserProcess
