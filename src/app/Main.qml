import QtQuick
import QtQuick.Controls
import Quillet.Ui

ThemedWindow {
    id: window

    width: 520
    height: 860
    minimumWidth: 420
    minimumHeight: 640
    visible: false
    title: qsTr("Quillet")

    StackView {
        id: stack

        anchors.fill: parent
        focus: true
        initialItem: HomeView {}
    }
}
