import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Ui

// One group of a form in the grouped style: an optional header above a rounded panel holding the
// rows, and an optional footnote under it.
ColumnLayout {
    id: section

    property string header
    property string footer
    default property alias rows: panelRows.data

    spacing: 6

    Label {
        visible: section.header !== ""
        text: section.header
        color: Theme.secondaryText
        font.pixelSize: Theme.footnoteSize
        font.capitalization: Font.AllUppercase
        leftPadding: Theme.padding
        Layout.fillWidth: true
    }
    Rectangle {
        radius: 10
        color: Theme.tileBackground
        border.color: Theme.tileBorder
        implicitHeight: panelRows.implicitHeight + 2 * 12
        Layout.fillWidth: true

        ColumnLayout {
            id: panelRows

            anchors.fill: parent
            anchors.margins: 12
            anchors.leftMargin: Theme.padding
            anchors.rightMargin: Theme.padding
            spacing: 10
        }
    }
    Label {
        visible: section.footer !== ""
        text: section.footer
        color: Theme.secondaryText
        font.pixelSize: Theme.footnoteSize
        wrapMode: Text.Wrap
        leftPadding: Theme.padding
        rightPadding: Theme.padding
        Layout.fillWidth: true
    }
}
