import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A tool bar button showing one symbol, named for screen readers and in its tooltip. Return and
// Enter press it as Space does.
ToolButton {
    id: button

    required property string symbol
    required property string label

    font.family: Icons.fontFamily
    font.pixelSize: 22
    text: Icons.glyph(symbol)
    // A click leaves the keys with the screen; Tab still reaches it.
    focusPolicy: Qt.TabFocus
    Accessible.name: label
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: label

    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    function activate() {
        if (action)
            action.trigger(button);
        else
            clicked();
    }

    // Flat, with the shared focus ring in place of the style's own focus frame.
    background: Rectangle {
        implicitWidth: 36
        implicitHeight: 36
        radius: 6
        color: button.down ? Qt.alpha(Theme.windowTextColor, 0.14)
                           : button.hovered ? Qt.alpha(Theme.windowTextColor, 0.08) : "transparent"

        FocusRing {
            shown: button.visualFocus
            cornerRadius: 6
        }
    }
}
