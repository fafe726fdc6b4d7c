import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 520
    height: 860
    visible: true

    Label {
        anchors.centerIn: parent
        text: "Quillet"
    }
}
