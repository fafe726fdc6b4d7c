#include "Look.h"

#include "Icons.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QQuickStyle>

using namespace Qt::StringLiterals;

namespace Look {

void apply()
{
    QQuickStyle::setStyle(u"Fusion"_s);
    QGuiApplication::setPalette(Theme::palette(qEnvironmentVariable("QUILLET_COLOR_SCHEME")));
    Icons::loadFont();
}

} // namespace Look
