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
        id: scroller

        objectName: "keyboardHelpScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        // The table has no control to Tab to, so the keys scroll it where the sheet is short.
        focus: true
        Keys.onUpPressed: scroller.ScrollBar.vertical.decrease()
        Keys.onDownPressed: scroller.ScrollBar.vertical.increase()
        Keys.onPressed: event => {
            const bar = scroller.ScrollBar.vertical;
            const last = 1 - bar.size;
            if (event.key === Qt.Key_PageUp)
                bar.position = Math.max(0, bar.position - bar.size);
            else if (event.key === Qt.Key_PageDown)
                bar.position = Math.min(last, bar.position + bar.size);
            else if (event.key === Qt.Key_Home)
                bar.position = 0;
            else if (event.key === Qt.Key_End)
                bar.position = last;
            else
                return;
            event.accepted = true;
        }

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
