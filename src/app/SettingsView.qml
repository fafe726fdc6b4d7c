import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.App
import Quillet.Authoring
import Quillet.Speech
import Quillet.Ui

// The settings sheet: read-aloud, the sources of repository access and a token to save, what
// commits do, and the version. Built afresh each time it opens.
Page {
    id: view

    signal closeRequested

    objectName: "settingsView"

    title: qsTr("Settings")
    focus: true
    background: null
    // The sheet sets the size; sized by its contents, the scrolled form would size itself.
    implicitWidth: 480
    implicitHeight: 640

    SettingsForm {
        id: form
    }

    header: SheetBar {
        title: view.title
        confirmText: qsTr("Done")
        confirmObjectName: "doneButton"
        onConfirmed: view.closeRequested()
    }

    ScrollView {
        id: scroller

        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 20

            Item {
                implicitHeight: 4
            }

            FormSection {
                header: qsTr("Voice")
                footer: qsTr("Speaks the question when a card appears and the answer when you flip. The speaker button on a card reads it on demand even when this is off.")
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                Switch {
                    id: readAloudSwitch

                    objectName: "readAloudSwitch"
                    text: qsTr("Read cards aloud")
                    checked: CardSpeaker.enabled
                    onToggled: CardSpeaker.enabled = checked
                    Accessible.name: text
                    Layout.fillWidth: true

                    FocusRing {
                        shown: readAloudSwitch.visualFocus
                    }
                }
            }

            FormSection {
                header: qsTr("GitHub token")
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                SourceLabel {
                    objectName: "configuredTokenLabel"
                    visible: GitHubService.hasConfiguredToken
                    symbol: "checkmark.seal.fill"
                    text: qsTr("Editor access is built into this build")
                }
                SourceLabel {
                    objectName: "cliLoginLabel"
                    visible: GitHubService.hasCommandLineToken
                    symbol: "checkmark.seal.fill"
                    text: qsTr("Using this computer's GitHub CLI login")
                }
                LineField {
                    objectName: "tokenField"
                    placeholderText: qsTr("Fine-grained PAT")
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase
                    text: form.token
                    onTextEdited: form.token = text
                    onAccepted: form.saveToken()
                    Accessible.name: qsTr("GitHub token")
                    Layout.fillWidth: true
                }
                ActionButton {
                    objectName: "saveTokenButton"
                    text: form.saving ? qsTr("Saving…") : qsTr("Save token")
                    enabled: form.canSave
                    onClicked: form.saveToken()
                    Layout.alignment: Qt.AlignLeft
                }
                SourceLabel {
                    objectName: "tokenSavedLabel"
                    visible: form.hasToken
                    symbol: "checkmark.circle.fill"
                    text: qsTr("Token saved in the keyring")
                }
                SourceLabel {
                    objectName: "tokenSaveError"
                    visible: form.saveError !== ""
                    symbol: "exclamationmark.triangle"
                    symbolColor: Theme.red
                    textColor: Theme.textColor
                    text: form.saveError
                }
            }

            FormSection {
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                Label {
                    objectName: "commitsNote"
                    text: qsTr("Editing and importing decks commits straight to the quillet repo, so changes go live on all your devices too. This app uses this computer's GitHub CLI login automatically; without one, paste a token here once. Studying works without one.")
                    font.pixelSize: Theme.footnoteSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            FormSection {
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding

                RowLayout {
                    Label {
                        text: qsTr("Version")
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "appVersion"
                        text: form.appVersion
                        color: Theme.secondaryText
                    }
                }
            }

            Item {
                implicitHeight: Theme.padding
            }
        }
    }

    // A line with its symbol, in green unless told otherwise.
    component SourceLabel: RowLayout {
        id: line

        property string symbol
        property color symbolColor: Theme.green
        property color textColor: Theme.green
        property alias text: caption.text

        spacing: 6

        Label {
            text: Icons.glyph(line.symbol)
            font.family: Icons.fontFamily
            font.pixelSize: Theme.bodySize + 2
            color: line.symbolColor
            Layout.alignment: Qt.AlignTop
        }
        Label {
            id: caption

            objectName: line.objectName + "Text"
            color: line.textColor
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
