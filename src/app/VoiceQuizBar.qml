import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.App
import Quillet.Ui

// While a nonstop voice quiz plays or is paused, over whichever screen shows: its deck, its card
// and a button that stops it.
Rectangle {
    id: bar

    objectName: "voiceQuizBar"

    // The quiz stopped while the stop button had the keys: whoever placed the bar takes them back.
    signal focusReleased

    visible: VoiceQuizStatus.active
    // A hidden button keeps the keys, which then reach nothing.
    onVisibleChanged: {
        if (!visible && stop.activeFocus)
            focusReleased();
    }
    implicitHeight: visible ? row.implicitHeight + 12 : 0
    color: Theme.barBackground
    LayoutMirroring.enabled: VoiceQuizStatus.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.tileBorder
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 2 * Theme.padding
        anchors.rightMargin: 8
        spacing: 10

        Label {
            text: Icons.glyph("infinity.circle")
            font.family: Icons.fontFamily
            font.pixelSize: Theme.headlineSize + 6
            color: Theme.accent
            Accessible.ignored: true
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true

            Label {
                objectName: "voiceQuizDeck"
                text: VoiceQuizStatus.deckName
                font.pixelSize: Theme.subheadlineSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                // Set, so that it follows the bar's direction rather than its own text's.
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "voiceQuizCard"
                text: VoiceQuizStatus.paused ? qsTr("%1 · Paused").arg(VoiceQuizStatus.card) : VoiceQuizStatus.card
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        BarButton {
            id: stop

            objectName: "voiceQuizStop"
            symbol: "stop.circle.fill"
            label: qsTr("Stop the nonstop quiz")
            onClicked: VoiceQuizStatus.stop()
        }
    }
}
