import QtQuick
import QtQuick.Controls
import Quillet.Ui

ApplicationWindow {
    id: window

    width: 520
    height: 860
    minimumWidth: 420
    minimumHeight: 640
    visible: true
    title: qsTr("Quillet")
    color: Theme.windowBackground

    StackView {
        id: stack

        anchors.fill: parent
        initialItem: HomeView {}
    }
}
