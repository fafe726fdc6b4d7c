import QtQuick
import Quillet.Ui

// A screen's tool bar background: flat, with a hairline under it (the style's own bar draws a
// bright edge on dark). Both are drawn antialiased, as the rounded tiles are, so the bar needs no
// shader of its own: on the pixel grid that looks the same as the plain fill.
Rectangle {
    implicitHeight: 44
    color: Theme.barBackground
    antialiasing: true

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.tileBorder
        antialiasing: true
    }
}
