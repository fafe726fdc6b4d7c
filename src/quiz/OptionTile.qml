import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Ui

// One option of a quiz question: its label on its own colour, a border while picked, and the
// status icon the run gives it. Tab reaches it; Space and Return choose it.
AbstractButton {
    id: tile

    required property string label
    required property bool picked
    required property string status
    required property color fill

    padding: 14
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: label

    contentItem: RowLayout {
        spacing: 10

        Label {
            text: tile.label
            color: Theme.onTint
            font.pixelSize: Theme.headlineSize - 1
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "status"
            visible: tile.status !== ""
            text: tile.status === "" ? "" : Icons.glyph(tile.status)
            color: Theme.onTint
            font.family: Icons.fontFamily
            font.pixelSize: 22
        }
    }

    background: Rectangle {
        radius: 8
        color: tile.pressed ? Qt.darker(tile.fill, 1.15) : tile.hovered ? Qt.lighter(tile.fill, 1.08) : tile.fill
        border.color: Theme.pickedBorder
        border.width: tile.picked ? 3 : 0

        FocusRing {
            shown: tile.visualFocus
            cornerRadius: 8
        }
    }
}
