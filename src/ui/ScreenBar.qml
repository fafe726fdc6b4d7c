import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Ui

// The tool bar of a screen pushed over the home screen: back, the title, and the screen's own
// buttons at the trailing end.
ToolBar {
    id: bar

    required property Page screen
    property alias backObjectName: back.objectName
    default property alias trailing: buttons.data

    // The back button was chosen: whoever pushed the screen pops it.
    signal backRequested

    leftPadding: 0
    rightPadding: 0

    background: BarBackground {}

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        spacing: 0

        BarButton {
            id: back

            visible: bar.screen.StackView.view !== null && bar.screen.StackView.index > 0
            symbol: "chevron.backward"
            font.pixelSize: 24
            label: qsTr("Back")
            onClicked: bar.backRequested()
        }
        // Aligned by the title's own direction, so a right-to-left title ends at the trailing
        // buttons: the padding keeps it clear of them.
        Label {
            objectName: "screenTitle"
            text: bar.screen.title
            font.pixelSize: Theme.headlineSize + 2
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            leftPadding: 2 * Theme.padding - 4
            rightPadding: Theme.padding
            Layout.fillWidth: true
        }
        RowLayout {
            id: buttons

            spacing: 0
        }
    }
}
