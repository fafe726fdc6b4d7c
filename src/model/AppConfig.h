#pragma once

#include <QString>

// Outside addresses and build identity, fixed at build time. Each can be overridden by the
// environment variable of the same name (QUILLET_RAW_HOST, …) so tests and the demo use 127.0.0.1.
namespace AppConfig {

// The environment variable's value, or the build-time value when it is not set.
QString setting(const char *variable, const char *builtIn);

QString rawHost();     // QUILLET_RAW_HOST
QString apiHost();     // QUILLET_API_HOST
QString webHost();     // QUILLET_WEB_HOST
QString owner();       // QUILLET_OWNER
QString tutorHost();   // QUILLET_TUTOR_HOST
QString projectURL();  // QUILLET_PROJECT_URL
QString version();     // QUILLET_VERSION
QString buildNumber(); // QUILLET_BUILD_NUMBER

// The app's own id: its name on the session bus, its desktop file's name and the name a second
// instance finds the first by.
inline const QString applicationId = QStringLiteral("com.vantrel.quillet");

// The repository holding decks.json.
inline const QString repository = QStringLiteral("quillet");

} // namespace AppConfig
