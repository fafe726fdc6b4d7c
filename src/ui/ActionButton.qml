import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A text action: filled in its tint when prominent, else outlined in it.
AbstractButton {
    id: button

    property bool prominent: false
    property color tint: Theme.accent
    readonly property int cornerRadius: 10

    leftPadding: 22
    rightPadding: 22
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: Theme.headlineSize
    font.weight: Font.DemiBold
    hoverEnabled: true
    // A click leaves the keys with the screen; Tab still reaches it.
    focusPolicy: Qt.TabFocus
    Accessible.name: text

    contentItem: Label {
        text: button.text
        font: button.font
        color: button.prominent ? Theme.onTint : button.tint
        horizontalAlignment: Text.AlignHCenter
    }
    background: Rectangle {
        radius: button.cornerRadius
        color: button.prominent ? (button.pressed ? Qt.darker(button.tint, 1.15) : button.tint)
                                : Qt.alpha(button.tint, button.pressed ? 0.2 : button.hovered ? 0.12 : 0.08)
        border.color: button.tint
        border.width: button.prominent ? 0 : 1

        FocusRing {
            shown: button.visualFocus
            cornerRadius: button.cornerRadius
        }
    }
}
