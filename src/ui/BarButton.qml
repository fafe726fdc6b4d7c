import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A tool bar button showing one symbol, named for screen readers and in its tooltip.
ToolButton {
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
}
