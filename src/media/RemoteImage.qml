import QtQuick
import QtQuick.Controls
import Quillet.Media
import Quillet.Ui

// Shows the picture at `source`, an address in any form the card editor accepts: a progress
// indicator while it loads, the picture fitted at its own aspect ratio, or a short notice.
Item {
    id: root

    property string source
    property real cornerRadius: 0
    readonly property alias loading: fetch.loading
    readonly property alias failed: fetch.failed

    readonly property real aspectRatio: fetch.image ? fetch.image.size.width / fetch.image.size.height : 1

    implicitWidth: fetch.image ? fetch.image.size.width
                               : (fetch.failed ? notice.implicitWidth : indicator.implicitWidth) + 2 * Theme.padding
    implicitHeight: fetch.image ? (width > 0 ? width / aspectRatio : fetch.image.size.height)
                                : (fetch.failed ? notice.implicitHeight : indicator.implicitHeight) + 2 * Theme.padding

    RemoteImageModel {
        id: fetch
        source: root.source
        shown: root.visible
    }

    AnimatedImageView {
        objectName: "picture"
        visible: fetch.image !== null
        image: fetch.image
        cornerRadius: root.cornerRadius
        anchors.centerIn: parent
        width: Math.min(root.width, root.height * root.aspectRatio)
        height: width / root.aspectRatio
    }

    Row {
        id: notice
        objectName: "failedNotice"
        visible: fetch.failed
        anchors.centerIn: parent
        spacing: 4

        Label {
            text: Icons.glyph("photo.badge.exclamationmark")
            font.family: Icons.fontFamily
            font.pixelSize: Theme.captionSize + 2
            color: Theme.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: qsTr("Image didn't load")
            font.pixelSize: Theme.captionSize
            color: Theme.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    BusyIndicator {
        id: indicator
        objectName: "progress"
        visible: fetch.loading
        running: visible
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 2 * Theme.padding)
        height: width
    }
}
