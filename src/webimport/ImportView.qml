import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillet.Model
import Quillet.Authoring
import Quillet.Ui
import Quillet.WebImport

// The import sheet: a page's address, the page itself, or a flashcard file picked or dropped on the
// sheet, and what was found in it, saved as a deck.
Page {
    id: view

    // The sheet's Close button was chosen: whoever opened the sheet closes it.
    signal closeRequested

    readonly property ImportScreen screen: ImportScreen {
        store: DeckStore
        github: GitHubService
    }

    implicitWidth: 520
    implicitHeight: 720
    title: qsTr("Import Cards")
    // The link field has the keys as the sheet opens.
    focus: true

    header: SheetBar {
        title: view.title
        cancelText: qsTr("Close")
        cancelObjectName: "importClose"
        onCancelled: view.closeRequested()
    }

    component SectionHeading: Label {
        font.pixelSize: Theme.footnoteSize
        font.capitalization: Font.AllUppercase
        color: Theme.secondaryText
        topPadding: Theme.padding
        Layout.fillWidth: true
    }

    ScrollView {
        id: scroller

        objectName: "importScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        focus: true

        // The keys moved to a control out of sight (Tab to the save button below the page) bring
        // it into view.
        Connections {
            target: view.Window.window

            function onActiveFocusItemChanged() {
                const flickable = scroller.contentItem;
                const focused = view.Window.activeFocusItem;
                let inside = false;
                for (let at = focused; at && !inside; at = at.parent)
                    inside = at === flickable.contentItem;
                if (!inside)
                    return;
                const span = focused.mapToItem(flickable.contentItem, 0, 0, focused.width, focused.height);
                flickable.contentY = FocusScroll.revealing(flickable.contentY, flickable.height,
                                                           flickable.contentHeight, span.y,
                                                           span.y + span.height, Theme.padding);
            }
        }

        // A readable column in a wide window, as the other sheets are.
        ColumnLayout {
            width: Math.min(scroller.availableWidth - 2 * Theme.padding, 760)
            x: (scroller.availableWidth - width) / 2
            spacing: 8

            SectionHeading {
                text: qsTr("Flashcard set link")
            }
            LineField {
                objectName: "importLink"
                Accessible.name: qsTr("Flashcard set link")
                text: view.screen.link
                placeholderText: "https://quizlet.com/\u2026"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                selectByMouse: true
                focus: true
                Layout.fillWidth: true
                onTextEdited: view.screen.link = text
                onAccepted: view.screen.fetch()
            }
            RowLayout {
                spacing: 8

                ActionButton {
                    objectName: "importFetch"
                    prominent: true
                    text: view.screen.fetchLabel
                    enabled: view.screen.canFetch
                    onClicked: view.screen.fetch()
                }
                ActionButton {
                    objectName: "importFromFile"
                    text: qsTr("From a file\u2026")
                    enabled: !view.screen.readingFile
                    onClicked: filePicker.open()
                }
            }
            Label {
                objectName: "importStatus"
                visible: text !== ""
                text: view.screen.engine.status
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
                Layout.fillWidth: true
            }

            Label {
                objectName: "importFileStatus"
                visible: text !== ""
                text: view.screen.fileStatus
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
                Layout.fillWidth: true
            }

            SectionHeading {
                text: qsTr("Page")
            }
            Rectangle {
                id: pageFrame

                objectName: "importPage"
                radius: 12
                color: Theme.cardBackground
                Layout.fillWidth: true
                Layout.preferredHeight: view.screen.hasCards ? 120 : 320

                Item {
                    anchors.fill: parent
                    clip: true

                    PageView {
                        id: pageView

                        objectName: "importPageView"
                        anchors.fill: parent
                        anchors.margins: 1
                        engine: view.screen.engine
                    }
                    // Until a page is asked for, the frame's fill rather than the engine's white.
                    Rectangle {
                        anchors.fill: pageView
                        visible: String(pageView.url) === ""
                        color: Theme.cardBackground
                    }
                    // The page does not clip to rounded corners: a ring in the colour behind the
                    // frame, whose inner edge is the frame's rounded edge, covers its square corners.
                    Rectangle {
                        readonly property int cover: 12

                        anchors.fill: parent
                        anchors.margins: -cover
                        radius: pageFrame.radius + cover
                        color: "transparent"
                        border.width: cover
                        border.color: view.palette.window
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: pageFrame.radius
                    color: "transparent"
                    border.color: Theme.tileBorder
                }
                FocusRing {
                    shown: pageView.activeFocus
                    cornerRadius: pageFrame.radius
                }
            }
            Label {
                text: qsTr("Loads like a full web browser, so sites that want a real browser still work. If it "
                           + "shows a press-and-hold check, do it right here.")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
                Layout.fillWidth: true
            }

            ColumnLayout {
                objectName: "importCards"
                visible: view.screen.hasCards
                spacing: 8
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.padding

                SectionHeading {
                    text: view.screen.cardsHeading
                }
                LineField {
                    objectName: "importDeckName"
                    Accessible.name: qsTr("Deck name")
                    text: view.screen.deckName
                    placeholderText: qsTr("Deck name")
                    selectByMouse: true
                    Layout.fillWidth: true
                    onTextEdited: view.screen.deckName = text
                }
                Repeater {
                    model: view.screen.preview

                    ColumnLayout {
                        required property var modelData

                        spacing: 2
                        Layout.fillWidth: true

                        Label {
                            text: parent.modelData.front
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Label {
                            text: parent.modelData.back
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.captionSize
                            color: Theme.secondaryText
                            Layout.fillWidth: true
                        }
                    }
                }
                Label {
                    objectName: "importMore"
                    visible: text !== ""
                    text: view.screen.moreText
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                }
                ActionButton {
                    objectName: "importSave"
                    prominent: true
                    text: view.screen.saveLabel
                    enabled: view.screen.canSave
                    onClicked: view.screen.save()
                }
                Label {
                    objectName: "importSaved"
                    visible: text !== ""
                    text: view.screen.saved
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.footnoteSize
                    Layout.fillWidth: true
                }
            }
        }
    }

    // Escape closes the sheet from inside the page too, where the browser engine would keep the key.
    Shortcut {
        sequence: "Escape"
        enabled: pageView.activeFocus
        onActivated: view.closeRequested()
    }

    FileDialog {
        id: filePicker

        title: qsTr("Import a flashcard file")
        nameFilters: [qsTr("Flashcard files (%1)").arg(view.screen.filePatterns), qsTr("All files (*)")]
        onAccepted: view.screen.openFile(selectedFile)
    }

    // Over everything, the page pane too, so a file dropped there is imported, not shown as a page.
    DropArea {
        id: dropZone

        objectName: "importDrop"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            view.screen.openFile(drop.urls[0]);
            drop.accept(Qt.CopyAction);
        }

        Rectangle {
            anchors.fill: parent
            visible: dropZone.containsDrag
            color: "transparent"
            border.color: Theme.accent
            border.width: 3
        }
    }
}
