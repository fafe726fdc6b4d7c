import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Authoring
import Quillet.Media
import Quillet.Ui

// The card editor sheet: add a card to a deck, or create an empty deck, and save it to the
// repository. Everything it decides comes from `editor`.
Page {
    id: view

    signal closeRequested

    objectName: "editorView"

    title: qsTr("Edit Decks")
    focus: true
    background: null
    // The sheet sets the size; sized by its contents, the scrolled form would size itself.
    implicitWidth: 480
    implicitHeight: 640

    DeckEditor {
        id: editor
    }

    header: SheetBar {
        title: view.title
        cancelText: qsTr("Close")
        cancelObjectName: "closeButton"
        onCancelled: view.closeRequested()
    }

    ScrollView {
        id: scroller

        anchors.fill: parent
        focus: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 20

            Item {
                implicitHeight: 4
            }

            FormSection {
                header: qsTr("Mode")
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                RowLayout {
                    spacing: 8
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: qsTr("Mode")

                    ActionButton {
                        objectName: "addCardMode"
                        text: qsTr("Add Card")
                        prominent: editor.mode === DeckEditor.AddCard
                        enabled: !editor.busy
                        onClicked: {
                            editor.mode = DeckEditor.AddCard;
                            frontField.forceActiveFocus();
                        }
                        Accessible.role: Accessible.PageTab
                        Accessible.checked: prominent
                        Layout.fillWidth: true
                    }
                    ActionButton {
                        objectName: "newDeckMode"
                        text: qsTr("New Deck")
                        prominent: editor.mode === DeckEditor.NewDeck
                        enabled: !editor.busy
                        // The mode's first field takes the keys, ready for typing.
                        onClicked: {
                            editor.mode = DeckEditor.NewDeck;
                            deckNameField.forceActiveFocus();
                        }
                        Accessible.role: Accessible.PageTab
                        Accessible.checked: prominent
                        Layout.fillWidth: true
                    }
                }
            }

            FormSection {
                visible: editor.mode === DeckEditor.NewDeck
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                LineField {
                    id: deckNameField

                    objectName: "deckNameField"
                    placeholderText: qsTr("Deck name")
                    text: editor.newDeckName
                    enabled: !editor.busy
                    onTextEdited: editor.newDeckName = text
                    onAccepted: editor.save()
                    Accessible.name: qsTr("Deck name")
                    Layout.fillWidth: true
                }
            }

            FormSection {
                visible: editor.mode === DeckEditor.AddCard
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                RowLayout {
                    spacing: 12

                    Label {
                        text: qsTr("Deck")
                    }
                    ComboBox {
                        id: deckChoice

                        objectName: "deckChoice"
                        model: editor.deckNames
                        currentIndex: editor.deckIndex
                        enabled: !editor.busy
                        onActivated: index => editor.chooseDeck(index)
                        Accessible.name: qsTr("Deck")
                        Layout.fillWidth: true

                        FocusRing {
                            shown: deckChoice.visualFocus
                        }
                    }
                }
                TextBox {
                    id: frontField

                    objectName: "frontField"
                    // Typing starts on the card as soon as the sheet opens.
                    focus: true
                    placeholderText: qsTr("Front")
                    text: editor.front
                    enabled: !editor.busy
                    onTextChanged: editor.front = text
                    KeyNavigation.tab: backField
                    Accessible.name: qsTr("Front")
                    Layout.fillWidth: true
                }
                TextBox {
                    id: backField

                    objectName: "backField"
                    placeholderText: qsTr("Back")
                    text: editor.back
                    enabled: !editor.busy
                    onTextChanged: editor.back = text
                    KeyNavigation.tab: imageField
                    Accessible.name: qsTr("Back")
                    Layout.fillWidth: true
                }
                LineField {
                    id: imageField

                    objectName: "imageField"
                    placeholderText: qsTr("Image URL (optional)")
                    text: editor.imageURL
                    enabled: !editor.busy
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onTextEdited: editor.imageURL = text
                    onAccepted: editor.save()
                    Accessible.name: qsTr("Image URL (optional)")
                    Layout.fillWidth: true
                }
                RemoteImage {
                    objectName: "picturePreview"
                    visible: editor.pictureAddress !== ""
                    source: editor.pictureAddress
                    cornerRadius: 12
                    clip: true
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(implicitHeight, 180)
                }
                Label {
                    objectName: "savingAs"
                    visible: editor.savingAs !== ""
                    text: editor.savingAs
                    color: Theme.secondaryText
                    font.pixelSize: Theme.captionSize
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }

            Label {
                objectName: "editorStatus"
                visible: editor.status !== ""
                text: editor.status
                font.pixelSize: Theme.footnoteSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 2 * Theme.padding
                Layout.rightMargin: 2 * Theme.padding
            }

            ActionButton {
                objectName: "saveButton"
                text: editor.busy ? qsTr("Saving…") : qsTr("Save to GitHub")
                prominent: true
                enabled: !editor.busy && editor.valid
                onClicked: editor.save()
                Layout.alignment: Qt.AlignHCenter
            }

            Item {
                implicitHeight: Theme.padding
            }
        }
    }
}
