import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.App
import Quillet.Model
import Quillet.Ui

Page {
    id: home

    readonly property int minimumTileWidth: 160

    title: qsTr("Quillet")
    background: null

    header: ToolBar {
        objectName: "homeToolBar"

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.padding
            anchors.rightMargin: 4

            Label {
                text: home.title
                font.pixelSize: Theme.headlineSize + 2
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "refreshButton"
                action: refreshAction
                display: AbstractButton.TextOnly
                font.family: Icons.fontFamily
                font.pixelSize: 22
                text: Icons.glyph("arrow.clockwise")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTr("Refresh decks (F5)")
                Accessible.name: qsTr("Refresh decks")
            }
        }
    }

    Action {
        id: refreshAction

        shortcut: "F5"
        onTriggered: DeckStore.refresh()
    }
    Shortcut {
        sequence: "Ctrl+R"
        onActivated: DeckStore.refresh()
    }

    DeckListModel {
        id: deckList

        store: DeckStore
    }

    // Only the tiles in view exist, so a document of hundreds of decks starts as fast as a few.
    GridView {
        id: grid

        readonly property real gap: Theme.gridSpacing / 2
        // Adaptive columns: as many as fit at the minimum width, sharing the row equally.
        readonly property int columns: Math.max(1, Math.floor((width - 2 * Theme.padding + Theme.gridSpacing)
                                                              / (home.minimumTileWidth + Theme.gridSpacing)))

        objectName: "deckGrid"
        anchors.fill: parent
        clip: true
        model: deckList
        // Each cell carries half the gap on every side, so tiles sit 12 apart and the padding
        // from the edges.
        leftMargin: Theme.padding - gap
        rightMargin: Theme.padding - gap
        topMargin: Theme.padding - gap
        bottomMargin: Theme.padding - gap
        cellWidth: (width - leftMargin - rightMargin) / columns
        cellHeight: sizer.implicitHeight + Theme.gridSpacing
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            required property string deckId
            required property string name
            required property string caption

            width: (GridView.view as GridView).cellWidth
            height: (GridView.view as GridView).cellHeight

            DeckTile {
                anchors.fill: parent
                anchors.margins: Theme.gridSpacing / 2
                deckId: parent.deckId
                name: parent.name
                caption: parent.caption
            }
        }

        footer: Item {
            width: GridView.view.width - GridView.view.leftMargin - GridView.view.rightMargin
            height: message.visible ? message.implicitHeight + Theme.padding : 0

            Label {
                id: message

                objectName: "refreshMessage"
                visible: DeckStore.errorMessage !== ""
                width: parent.width
                leftPadding: Theme.gridSpacing / 2
                rightPadding: Theme.gridSpacing / 2
                topPadding: Theme.gridSpacing / 2
                text: DeckStore.errorMessage
                color: Theme.secondaryText
                font.pixelSize: Theme.footnoteSize
                wrapMode: Text.Wrap
            }
        }
    }

    // Every tile has the height of one whose name takes two lines.
    DeckTile {
        id: sizer

        objectName: "tileSizer"
        visible: false
        deckId: ""
        name: ""
        caption: ""
    }

    // Made only while it shows: a start whose decks arrive at once never builds it.
    Loader {
        anchors.centerIn: parent
        active: DeckStore.loading && DeckStore.deckCount === 0

        sourceComponent: BusyIndicator {
            objectName: "loadingSpinner"
        }
    }
}
