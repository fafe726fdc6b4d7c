import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A text field that grows to several lines, framed like the single-line fields, with the shared
// focus ring. Tab moves on instead of typing a tab.
TextArea {
    id: box

    wrapMode: TextEdit.Wrap
    topPadding: 8
    bottomPadding: 8
    leftPadding: 8
    rightPadding: 8
    KeyNavigation.priority: KeyNavigation.BeforeItem

    background: Rectangle {
        implicitHeight: 64
        radius: 4
        color: Theme.baseColor
        // Outlined as the style outlines the single-line fields, which shows on a section's fill in
        // either scheme.
        border.color: box.activeFocus ? Theme.accent : Qt.darker(box.palette.window, 1.4)
        border.width: 1

        FocusRing {
            shown: box.activeFocus && box.focusReason !== Qt.MouseFocusReason
            cornerRadius: 4
        }
    }
}
