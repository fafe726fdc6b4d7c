import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.App
import Quillet.Model
import Quillet.Ui

Page {
    id: home

    readonly property int minimumTileWidth: 160

    // The window shows the keyboard help over every screen.
    signal keyboardHelpRequested

    title: qsTr("Quillet")
    background: null

    header: ColumnLayout {
        spacing: 0

        ToolBar {
            objectName: "homeToolBar"
            Layout.fillWidth: true
            leftPadding: 0
            rightPadding: 0

            background: BarBackground {}

            RowLayout {
                anchors.fill: parent
                // In line with the text inside the tiles.
                anchors.leftMargin: 2 * Theme.padding
                anchors.rightMargin: 8

                Label {
                    text: home.title
                    font.pixelSize: Theme.headlineSize + 2
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                BarButton {
                    objectName: "keyboardHelpButton"
                    symbol: "questionmark.circle"
                    label: qsTr("Keyboard shortcuts (F1)")
                    Accessible.name: qsTr("Keyboard shortcuts")
                    onClicked: home.keyboardHelpRequested()
                }
                BarButton {
                    objectName: "importButton"
                    symbol: "square.and.arrow.down"
                    label: qsTr("Import cards from a web page")
                    onClicked: Navigation.showImport()
                }
                // A refresh over shown decks changes nothing on screen until it ends, so the
                // button says that it runs; before there are decks the centred spinner says it.
                // It stays enabled, so a refresh chosen by the keyboard keeps the keyboard here.
                Item {
                    implicitWidth: refreshButton.implicitWidth
                    implicitHeight: refreshButton.implicitHeight

                    BarButton {
                        id: refreshButton

                        objectName: "refreshButton"
                        anchors.fill: parent
                        action: refreshAction
                        display: AbstractButton.TextOnly
                        symbol: "arrow.clockwise"
                        label: qsTr("Refresh decks")
                        opacity: refreshBusy.running ? 0 : 1
                        ToolTip.text: qsTr("Refresh decks (F5)")
                    }
                    BusyIndicator {
                        id: refreshBusy

                        objectName: "refreshBusy"
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        running: DeckStore.loading && DeckStore.deckCount > 0
                        visible: running
                    }
                }
                BarButton {
                    objectName: "addButton"
                    // Reached by Tab; a click leaves the keys with the grid.
                    focusPolicy: Qt.TabFocus
                    symbol: "plus"
                    label: qsTr("Add a card or deck (Ctrl+N)")
                    Accessible.name: qsTr("Add a card or deck")
                    onClicked: Navigation.showEditor()
                }
                BarButton {
                    objectName: "settingsButton"
                    // Reached by Tab; a click leaves the keys with the grid.
                    focusPolicy: Qt.TabFocus
                    symbol: "gearshape"
                    label: qsTr("Settings (Ctrl+,)")
                    Accessible.name: qsTr("Settings")
                    onClicked: Navigation.showSettings()
                }
            }
        }

        NoticeBar {
            objectName: "offlineNotice"
            text: DeckStore.offlineNotice
            symbol: "wifi.slash"
            Layout.fillWidth: true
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
    Shortcut {
        sequence: "Ctrl+N"
        onActivated: Navigation.showEditor()
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: Navigation.showSettings()
    }

    // A tile's menu: the practice test, for a deck that can be quizzed. A deck that cannot has
    // nothing to offer, so no menu opens for it.
    Menu {
        id: tileMenu

        property int deckPosition: -1
        // The deck offered, so a reload while the menu is open cannot quiz another one.
        property string deckId

        // By keyboard, the entry is current at once, so Return chooses it.
        function openFor(position: int, id: string, tile: Item, at: point, byKeyboard: bool) {
            if (!Navigation.canQuiz(position))
                return;
            deckPosition = position;
            deckId = id;
            popup(tile, at);
            if (byKeyboard)
                currentIndex = 0;
        }

        objectName: "tileMenu"

        MenuItem {
            id: practiceTest

            objectName: "practiceTestItem"
            text: qsTr("Practice Test")
            onTriggered: Navigation.openQuiz(tileMenu.deckPosition, tileMenu.deckId)

            contentItem: RowLayout {
                spacing: 8

                Label {
                    text: Icons.glyph("list.bullet.clipboard")
                    font.family: Icons.fontFamily
                    font.pixelSize: Theme.bodySize + 2
                    color: practiceTest.highlighted ? Theme.highlightedTextColor : Theme.textColor
                }
                Label {
                    text: practiceTest.text
                    color: practiceTest.highlighted ? Theme.highlightedTextColor : Theme.textColor
                    Layout.fillWidth: true
                }
            }
        }
    }

    // Its rows are the store's decks in store order, so a row is the deck's place in the store.
    DeckListModel {
        id: deckList

        store: DeckStore
        progress: ProgressStore
    }

    // Only the tiles in view exist, so a document of hundreds of decks starts as fast as a few.
    GridView {
        id: grid

        readonly property real gap: Theme.gridSpacing / 2
        // Adaptive columns: as many as fit at the minimum width, sharing the row equally.
        readonly property int columns: Math.max(1, Math.floor((width - 2 * Theme.padding + Theme.gridSpacing)
                                                              / (home.minimumTileWidth + Theme.gridSpacing)))
        property bool placedOnLastDeck: false

        objectName: "deckGrid"
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Decks")
        anchors.fill: parent
        clip: true
        model: deckList
        focus: true
        // An empty grid has nothing to show the keys on, so Tab passes it by.
        activeFocusOnTab: count > 0
        keyNavigationEnabled: true
        currentIndex: 0
        // The deck studied last is current once the decks first show, so Return reopens it.
        onCountChanged: {
            if (placedOnLastDeck || count === 0)
                return;
            placedOnLastDeck = true;
            const row = deckList.lastDeckRow();
            if (row >= 0) {
                currentIndex = row;
                positionViewAtIndex(row, GridView.Contain);
            }
        }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
                if (currentItem)
                    tileMenu.openFor(currentIndex, currentItem.deckId, currentItem, Qt.point(currentItem.width / 2, currentItem.height / 2), true);
                event.accepted = true;
                return;
            }
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                Navigation.openStudy(currentIndex);
                event.accepted = true;
                return;
            }
            const target = GridKeys.target(event.key, currentIndex, count, columns,
                                           Math.floor(height / cellHeight));
            if (target < 0)
                return;
            currentIndex = target;
            positionViewAtIndex(target, GridView.Contain);
            event.accepted = true;
        }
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
            id: cell

            required property int index
            required property string deckId
            required property string name
            required property string caption
            required property bool rightToLeft

            width: (GridView.view as GridView).cellWidth
            height: (GridView.view as GridView).cellHeight

            DeckTile {
                id: tile

                anchors.fill: parent
                anchors.margins: Theme.gridSpacing / 2
                deckId: cell.deckId
                name: cell.name
                caption: cell.caption
                rightToLeft: cell.rightToLeft
                keyboardCurrent: cell.GridView.isCurrentItem && cell.GridView.view.activeFocus
                onClicked: {
                    cell.GridView.view.currentIndex = cell.index;
                    Navigation.openStudy(cell.index);
                }
                onMenuRequested: position => {
                    cell.GridView.view.currentIndex = cell.index;
                    tileMenu.openFor(cell.index, cell.deckId, tile, position, false);
                }
            }
        }

        footer: Item {
            width: GridView.view.width - GridView.view.leftMargin - GridView.view.rightMargin
            height: message.visible ? message.implicitHeight + Theme.padding : 0

            Label {
                id: message

                objectName: "refreshMessage"
                // A failed refresh over saved decks is told once, by the notice at the top.
                visible: DeckStore.errorMessage !== "" && DeckStore.offlineNotice === ""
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
        rightToLeft: false
    }

    // A repository with no decks yet says so, and where decks come from.
    ColumnLayout {
        objectName: "noDecks"
        visible: !DeckStore.loading && DeckStore.deckCount === 0 && DeckStore.errorMessage === ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 4 * Theme.padding, 360)
        spacing: 8

        Label {
            text: Icons.glyph("rectangle.on.rectangle.angled")
            font.family: Icons.fontFamily
            font.pixelSize: 56
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: qsTr("No decks yet")
            font.pixelSize: Theme.title2Size - 2
            font.weight: Font.Bold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: qsTr("Add a deck with + (Ctrl+N), or import a set of cards.")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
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
