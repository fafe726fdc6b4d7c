import QtQuick
import Quillet.Ui

// The keyboard focus ring every control draws: a ring just outside the item it fills, with that
// item's corner radius. Bind `shown` to the control's visualFocus, so a click draws no ring.
Rectangle {
    required property bool shown
    property real cornerRadius: 4

    objectName: "focusRing"
    visible: shown
    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
}
