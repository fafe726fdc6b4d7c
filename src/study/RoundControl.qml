import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A circular button showing one symbol in its tint: bordered (a tinted ring on a faint fill) or
// prominent (filled with the tint). Return and Enter press it as Space does.
AbstractButton {
    id: control

    required property string symbol
    required property string label
    required property color tint
    property bool prominent: false
    // The symbol's square frame; the circle leaves room around it.
    property int frame: 30

    implicitWidth: frame + 28
    implicitHeight: implicitWidth
    // A click leaves the keys with the screen; Tab still reaches it.
    focusPolicy: Qt.TabFocus
    font.family: Icons.fontFamily
    font.pixelSize: frame
    font.bold: true
    Accessible.name: label
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: label
    opacity: enabled ? 1 : 0.4
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Label {
        text: Icons.glyph(control.symbol)
        font: control.font
        color: control.prominent ? Theme.onTint : control.tint
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: width / 2
        color: control.prominent
               ? Qt.darker(control.tint, control.down ? 1.25 : control.hovered ? 1.1 : 1)
               : Qt.rgba(control.tint.r, control.tint.g, control.tint.b,
                         control.down ? 0.3 : control.hovered ? 0.22 : 0.14)

        FocusRing {
            shown: control.visualFocus
            cornerRadius: control.width / 2
        }
    }
}
