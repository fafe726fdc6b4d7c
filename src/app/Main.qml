import QtQuick
import QtQuick.Controls
import Quillet.Ui

ApplicationWindow {
    id: window

    width: 520
    height: 860
    minimumWidth: 420
    minimumHeight: 640
    visible: false
    title: qsTr("Quillet")
    color: Theme.windowBackground
    palette {
        window: Theme.windowColor
        windowText: Theme.windowTextColor
        base: Theme.baseColor
        alternateBase: Theme.alternateBaseColor
        text: Theme.textColor
        button: Theme.buttonColor
        buttonText: Theme.buttonTextColor
        highlight: Theme.highlightColor
        highlightedText: Theme.highlightedTextColor
        placeholderText: Theme.placeholderTextColor
        light: Theme.lightColor
        midlight: Theme.midlightColor
        mid: Theme.midColor
        dark: Theme.darkColor
        shadow: Theme.shadowColor
        toolTipBase: Theme.toolTipBaseColor
        toolTipText: Theme.toolTipTextColor
    }

    StackView {
        id: stack

        anchors.fill: parent
        initialItem: HomeView {}
    }
}
