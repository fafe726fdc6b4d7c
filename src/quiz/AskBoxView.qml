import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Quiz
import Quillet.Ui

// The tutor chat under a checked question: a button until opened, then the conversation and a
// message field. Hidden while there is no box (before a check).
Item {
    id: root

    property AskBox box: null
    readonly property bool isOpen: root.box !== null && root.box.open

    // Escape in the message field: the keys go back to the screen.
    signal fieldLeft
    // One of the box's controls took the focus: the screen scrolls it into view.
    signal focusMoved(Item shown)

    visible: root.box !== null
    implicitHeight: !visible ? 0 : isOpen ? openBox.implicitHeight : openButton.implicitHeight

    AbstractButton {
        id: openButton

        objectName: "quizAskOpen"
        visible: !root.isOpen
        width: parent.width
        padding: 6
        focusPolicy: Qt.TabFocus
        Accessible.name: "Ask about this question"
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onActiveFocusChanged: if (activeFocus) root.focusMoved(this)
        onClicked: root.box?.openBox()

        background: Item {
            FocusRing {
                shown: openButton.visualFocus
            }
        }

        contentItem: RowLayout {
            spacing: 6

            Label {
                text: Icons.glyph("bubble.left.and.text.bubble.right")
                font.family: Icons.fontFamily
                font.pixelSize: Theme.headlineSize
                color: Theme.teal
            }
            Label {
                text: "Ask about this question"
                font.pixelSize: Theme.footnoteSize + 2
                font.weight: Font.DemiBold
                color: Theme.teal
                Layout.fillWidth: true
            }
        }
    }

    Rectangle {
        id: openBox

        objectName: "quizAskBox"
        visible: root.isOpen
        width: parent.width
        implicitHeight: column.implicitHeight + 28
        radius: 10
        color: Qt.alpha(Theme.teal, 0.12)

        ColumnLayout {
            id: column

            anchors.fill: parent
            anchors.margins: 14
            spacing: 10

            Label {
                objectName: "quizAskUnconfigured"
                visible: root.box !== null && !root.box.configured
                text: root.box?.unconfiguredText ?? ""
                font.pixelSize: Theme.footnoteSize + 2
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: root.box?.turns ?? []

                delegate: ColumnLayout {
                    required property var modelData

                    spacing: 2
                    Layout.fillWidth: true

                    Label {
                        text: parent.modelData.ask
                        font.pixelSize: Theme.footnoteSize + 2
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "quizAskAnswer"
                        text: parent.modelData.answer
                        font.pixelSize: Theme.footnoteSize + 2
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            BusyIndicator {
                objectName: "quizAskBusy"
                visible: root.box?.busy ?? false
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            RowLayout {
                visible: root.box?.configured ?? false
                spacing: 8
                Layout.fillWidth: true

                TextArea {
                    id: field

                    objectName: "quizAskField"
                    placeholderText: "e.g. what's the difference between RPO and RTO?"
                    wrapMode: TextEdit.Wrap
                    text: root.box?.text ?? ""
                    // Given the focus as the box opens.
                    onVisibleChanged: if (visible && root.box?.focused) forceActiveFocus()
                    Accessible.name: placeholderText
                    Layout.fillWidth: true
                    onTextChanged: if (root.box) root.box.text = text
                    onActiveFocusChanged: {
                        if (root.box)
                            root.box.focused = activeFocus;
                        if (activeFocus)
                            root.focusMoved(this);
                    }
                    // Return sends; Shift+Return starts a new line.
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false;
                            return;
                        }
                        root.box?.send();
                    }
                    Keys.onEnterPressed: root.box?.send()
                    // Tab moves on, as everywhere else; the message is one paragraph.
                    Keys.onTabPressed: field.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    // Escape leaves the field; the next one leaves the quiz.
                    Keys.onEscapePressed: {
                        field.focus = false;
                        root.fieldLeft();
                    }
                    background: Rectangle {
                        radius: 8
                        color: Theme.baseColor
                        border.color: parent.activeFocus ? Theme.teal : Theme.tileBorder
                        border.width: parent.activeFocus ? 2 : 1
                    }
                }
                ToolButton {
                    id: sendButton

                    objectName: "quizAskSend"
                    enabled: root.box?.canSend ?? false
                    focusPolicy: Qt.TabFocus
                    font.family: Icons.fontFamily
                    font.pixelSize: Theme.title2Size + 4
                    text: Icons.glyph("arrow.up.circle.fill")
                    Accessible.name: qsTr("Send")
                    contentItem: Label {
                        text: sendButton.text
                        font: sendButton.font
                        color: Theme.teal
                        opacity: sendButton.enabled ? 1 : 0.4
                    }
                    background: Item {
                        FocusRing {
                            shown: sendButton.visualFocus
                            cornerRadius: sendButton.height / 2
                        }
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onActiveFocusChanged: if (activeFocus) root.focusMoved(this)
                    onClicked: root.box?.send()
                }
            }
        }
    }
}
