import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Media
import Quillet.Ui

// Developer window: every state of the media elements side by side, fed by the local server.
ThemedWindow {
    id: page

    width: 1000
    height: 760
    visible: true
    title: "Media gallery"

    // "http://127.0.0.1:<port>/media/" of a server that answers, and of one that holds replies back.
    required property string mediaBase
    required property string slowMediaBase
    // A local folder, for a picture that reaches the decoder as SVG (an .svg address on the
    // network goes through the conversion proxy).
    required property string fixturesFolder

    component Tile: ColumnLayout {
        id: tile
        property string title
        default property alias content: frame.data
        spacing: 4
        Layout.preferredWidth: 220
        Label {
            text: tile.title
            font.pixelSize: Theme.footnoteSize
            color: Theme.secondaryText
        }
        Rectangle {
            id: frame
            Layout.preferredWidth: 220
            Layout.preferredHeight: 150
            color: Theme.tileBackground
            border.color: Theme.tileBorder
            radius: 8
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        GridLayout {
            x: Theme.padding
            y: Theme.padding
            columns: 4
            columnSpacing: Theme.padding
            rowSpacing: Theme.padding

            Tile {
                title: "loading"
                RemoteImage { anchors.fill: parent; source: page.slowMediaBase + "photo.jpg" }
            }
            Tile {
                title: "PNG"
                RemoteImage { anchors.fill: parent; source: page.mediaBase + "picture.png" }
            }
            Tile {
                title: "JPEG"
                RemoteImage { anchors.fill: parent; source: page.mediaBase + "photo.jpg?utm_source=gallery" }
            }
            Tile {
                title: "GIF, animating"
                RemoteImage { anchors.fill: parent; source: page.mediaBase + "animation.gif" }
            }
            Tile {
                title: "WebP"
                RemoteImage { anchors.fill: parent; source: page.mediaBase + "sticker.webp" }
            }
            Tile {
                title: "SVG (local file)"
                RemoteImage { anchors.fill: parent; source: "file://" + page.fixturesFolder + "/drawing.svg" }
            }
            Tile {
                title: "failed: 404 page"
                RemoteImage { anchors.fill: parent; source: page.mediaBase + "missing.png" }
            }
            Tile {
                title: "failed: not a picture"
                RemoteImage { anchors.fill: parent; source: page.mediaBase + "page.html" }
            }
            Tile {
                title: "failed: blank address"
                RemoteImage { anchors.fill: parent; source: "  " }
            }
            Tile {
                title: "fitted in a narrow space"
                RemoteImage {
                    anchors.centerIn: parent
                    width: 60
                    height: 140
                    source: page.mediaBase + "photo.jpg"
                }
            }
            Tile {
                title: "video, looping, muted"
                LoopingVideoView { anchors.fill: parent; url: page.mediaBase + "ball.webm" }
            }
            Tile {
                title: "video that fails: empty"
                LoopingVideoView { anchors.fill: parent; url: page.mediaBase + "missing.webm" }
            }
        }
    }
}
