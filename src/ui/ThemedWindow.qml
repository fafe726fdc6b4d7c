import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A top-level window in the shared look. Qt Quick Controls take the style's palette rather than
// the application's, so the theme's roles are handed to the window here.
ApplicationWindow {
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
}
