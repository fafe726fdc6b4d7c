import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Ui

// The tool bar of a sheet: a cancel action at the leading end, the title, and a confirm action at
// the trailing end; either action shows only when it has a text.
ToolBar {
    id: bar

    required property string title
    property string cancelText
    property string confirmText
    property alias cancelObjectName: cancel.objectName
    property alias confirmObjectName: confirm.objectName

    signal cancelled
    signal confirmed

    leftPadding: 8
    rightPadding: 8

    // Flat, with a hairline under it, like the screens' bars.
    background: Rectangle {
        implicitHeight: 44
        color: Theme.barBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.tileBorder
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        SheetBarButton {
            id: cancel

            visible: bar.cancelText !== ""
            text: bar.cancelText
            onClicked: bar.cancelled()
        }
        Label {
            text: bar.title
            font.pixelSize: Theme.headlineSize + 2
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        SheetBarButton {
            id: confirm

            visible: bar.confirmText !== ""
            text: bar.confirmText
            font.weight: Font.DemiBold
            onClicked: bar.confirmed()
        }
    }

    // A text button with the shared focus ring in place of the style's frame; Return and Enter
    // press it as Space does.
    component SheetBarButton: ToolButton {
        id: button

        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            implicitHeight: 32
            radius: 6
            color: button.down ? Qt.alpha(Theme.windowTextColor, 0.14)
                               : button.hovered ? Qt.alpha(Theme.windowTextColor, 0.08) : "transparent"

            FocusRing {
                shown: button.visualFocus
                cornerRadius: 6
            }
        }
    }
}
