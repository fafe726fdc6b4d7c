import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Ui

// A one- or two-line notice across the window, with its symbol: shown while it has a text. Its
// label is named after the bar ("<objectName>Text").
Rectangle {
    id: bar

    property string text
    property string symbol

    visible: text !== ""
    implicitHeight: row.implicitHeight + 12
    color: Theme.noticeBackground

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 2 * Theme.padding
        anchors.rightMargin: 2 * Theme.padding
        spacing: 8

        Label {
            text: Icons.glyph(bar.symbol)
            font.family: Icons.fontFamily
            font.pixelSize: Theme.footnoteSize + 3
        }
        Label {
            objectName: bar.objectName + "Text"
            text: bar.text
            font.pixelSize: Theme.footnoteSize
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
