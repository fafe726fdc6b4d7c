import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.App
import Quillet.Ui

// The keys of every screen, by where they work: the same table the README gives.
Page {
    id: view

    signal closeRequested

    objectName: "keyboardHelp"
    title: qsTr("Keyboard Shortcuts")
    focus: true
    background: null
    implicitWidth: 480
    implicitHeight: 640

    header: SheetBar {
        title: view.title
        confirmText: qsTr("Done")
        confirmObjectName: "keyboardHelpDone"
        onConfirmed: view.closeRequested()
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: Theme.padding

            Item {
                implicitHeight: 1
            }
            Repeater {
                model: KeyboardHelp.rows

                ColumnLayout {
                    id: row

                    required property var modelData

                    objectName: "keyboardHelpRow"
                    spacing: 4
                    Layout.fillWidth: true
                    Layout.leftMargin: 2 * Theme.padding
                    Layout.rightMargin: 2 * Theme.padding

                    Label {
                        text: row.modelData.where
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }
                    Label {
                        text: row.modelData.keys
                        color: Theme.secondaryText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
