/*
 * Sets one Qt attribute and, for an effective user id of 0, one environment variable.
 */
#include "BrowserProcess.h"

#include <QCoreApplication>
#include <unistd.h>

namespace BrowserProcess {

void prepare()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace BrowserProcess
