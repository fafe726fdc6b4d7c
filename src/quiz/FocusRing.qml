import QtQuick
import Quillet.Ui

// The keyboard focus drawn just outside its parent's rounded shape, clear of fills and borders of
// its own.
Rectangle {
    property bool shown: false
    // The corner radius of the shape it rings.
    property real shapeRadius: 8

    objectName: "focusRing"
    visible: shown
    anchors.fill: parent
    anchors.margins: -4
    radius: shapeRadius + 4
    color: "transparent"
    border.color: Theme.accent
    border.width: 2
}
