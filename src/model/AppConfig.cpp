/*
 * Looks up each setting in the environment at every call and falls back to the value compiled in,
 * so all accessors share the one rule in setting().
 */
#include "AppConfig.h"

namespace AppConfig {

QString setting(const char *variable, const char *builtIn)
{
    // A variable that is set but empty still counts as set and yields an empty string, not the
    // built-in value.
    return qEnvironmentVariable(variable, QString::fromUtf8(builtIn));
}

QString rawHost()
{
    return setting("QUILLET_RAW_HOST", QUILLET_DEFAULT_RAW_HOST);
}
QString apiHost()
{
    return setting("QUILLET_API_HOST", QUILLET_DEFAULT_API_HOST);
}
QString webHost()
{
    return setting("QUILLET_WEB_HOST", QUILLET_DEFAULT_WEB_HOST);
}
QString owner()
{
    return setting("QUILLET_OWNER", QUILLET_DEFAULT_OWNER);
}
QString tutorHost()
{
    return setting("QUILLET_TUTOR_HOST", QUILLET_DEFAULT_TUTOR_HOST);
}
QString projectURL()
{
    return setting("QUILLET_PROJECT_URL", QUILLET_DEFAULT_PROJECT_URL);
}
QString version()
{
    return setting("QUILLET_VERSION", QUILLET_DEFAULT_VERSION);
}
QString buildNumber()
{
    return setting("QUILLET_BUILD_NUMBER", QUILLET_DEFAULT_BUILD_NUMBER);
}

} // namespace AppConfig
