import QtQuick
import QtQuick.Controls
import Quillet.Ui

// A single-line text field with the shared focus ring while the keyboard put it there.
TextField {
    id: field

    FocusRing {
        shown: field.activeFocus && field.focusReason !== Qt.MouseFocusReason
        cornerRadius: 2
    }
}
