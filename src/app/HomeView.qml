import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.App
import Quillet.Ui

Page {
    id: home

    readonly property int columnSpacing: 12
    readonly property int minimumTileWidth: 160
    // Adaptive columns: as many as fit at the minimum width, sharing the row equally.
    readonly property real tileWidth: (grid.width - (grid.columns - 1) * columnSpacing) / grid.columns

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

    ScrollView {
        id: scroll

        objectName: "deckScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            width: scroll.availableWidth
            spacing: Theme.padding

            GridLayout {
                id: grid

                objectName: "deckGrid"
                columns: Math.max(1, Math.floor((width + home.columnSpacing)
                                                / (home.minimumTileWidth + home.columnSpacing)))
                columnSpacing: home.columnSpacing
                rowSpacing: home.columnSpacing
                Layout.fillWidth: true
                Layout.margins: Theme.padding

                Repeater {
                    model: deckList

                    DeckTile {
                        Layout.fillHeight: true
                        // The 6.4 linter misreads ids of the enclosing file inside a delegate.
                        // qmllint disable unqualified
                        Layout.preferredWidth: home.tileWidth
                        // qmllint enable unqualified
                    }
                }
            }

            Label {
                objectName: "refreshMessage"
                visible: DeckStore.errorMessage !== ""
                text: DeckStore.errorMessage
                color: Theme.secondaryText
                font.pixelSize: Theme.footnoteSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.bottomMargin: Theme.padding
            }
        }
    }

    BusyIndicator {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        running: DeckStore.loading && DeckStore.deckCount === 0
        visible: running
    }

    Component.onCompleted: DeckStore.refresh()
}
