import QtQuick
import QtQuick.Controls

// The word stamped on a card as it is swiped: heavy letters in a rounded frame of the same colour.
Label {
    id: stamp

    required property color tint

    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    font.pixelSize: 28
    font.weight: Font.Black
    font.letterSpacing: 1
    color: stamp.tint

    background: Rectangle {
        color: "transparent"
        radius: 8
        border.width: 4
        border.color: stamp.tint
    }
}
