import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Media
import Quillet.Study
import Quillet.Ui

// One side of a study card: its picture or video, its text set by length, and the hint.
Item {
    id: face

    required property cardSide side
    // Only the card itself, without what is on it: its side turned away while it flips.
    property bool bare: false

    SoftShadow {
        x: -radius
        y: -radius + 4
        width: parent.width + 2 * radius
        height: parent.height + 2 * radius
        radius: 8
        cornerRadius: background.radius
        color: Qt.rgba(0, 0, 0, 0.33)
    }

    Rectangle {
        id: background

        anchors.fill: parent
        radius: 24
        color: Theme.cardBackground
        border.width: 1
        border.color: Theme.tileBorder
    }

    ColumnLayout {
        visible: !face.bare
        anchors.fill: parent
        anchors.margins: Theme.padding
        spacing: 12

        // Made only for a card that has it.
        Loader {
            id: picture

            active: face.side.hasPicture
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(item ? (item as Item).implicitHeight : 0, face.side.pictureMaxHeight)
            sourceComponent: RemoteImage {
                objectName: "cardPicture"
                cornerRadius: 16
            }
        }
        Binding {
            target: picture.item
            property: "source"
            value: face.side.mediaAddress
        }
        Loader {
            id: video

            active: face.side.hasVideo
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            sourceComponent: LoopingVideoView {
                objectName: "cardVideo"
            }
        }
        Binding {
            target: video.item
            property: "url"
            value: face.side.mediaAddress
        }

        // Up to 300 characters the text sits in the middle of the room left; longer texts scroll.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: scroller

                objectName: "cardScroll"
                anchors.fill: parent
                interactive: face.side.scrolls
                clip: face.side.scrolls
                contentWidth: width
                contentHeight: Math.max(height, text.implicitHeight)
                boundsBehavior: Flickable.StopAtBounds

                Label {
                    id: text

                    objectName: "cardText"
                    width: scroller.width
                    y: Math.max(0, (scroller.height - implicitHeight) / 2)
                    leftPadding: Theme.padding
                    rightPadding: Theme.padding
                    text: face.side.text
                    wrapMode: Text.Wrap
                    horizontalAlignment: face.side.flushLeft ? Text.AlignLeft : Text.AlignHCenter
                    font.pixelSize: face.side.textStyle === CardFaceLayout.Large
                                    ? Theme.title2Size
                                    : face.side.textStyle === CardFaceLayout.Medium ? Theme.bodySize : Theme.subheadlineSize
                    font.weight: face.side.textStyle === CardFaceLayout.Small ? Font.Medium : Font.DemiBold
                }
            }
        }

        Label {
            objectName: "cardHint"
            text: face.side.hint
            font.pixelSize: Theme.captionSize
            // The secondary colour at full strength: fainter, the small hint falls under 4.5:1.
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
