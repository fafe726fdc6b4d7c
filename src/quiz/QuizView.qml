import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Quiz
import Quillet.Ui

// The practice quiz over one deck: the current question with its option tiles, the explanation
// and tutor box after a check, and the summary at the end. Everything shown comes from `run`.
Page {
    id: view

    required property QuizRun run

    signal backRequested

    objectName: "quizView"
    title: run.deckName
    focus: true
    background: null

    Component.onCompleted: run.shown()

    // Scrolls the question so that `shown`, inside it, is in view: the control Tab moved to.
    // Its focus ring included.
    function reveal(shown: Item) {
        const top = shown.mapToItem(content, 0, 0).y;
        const bottom = top + shown.height + 2 * content.y;
        if (top < scroll.contentY)
            scroll.contentY = top;
        else if (bottom > scroll.contentY + scroll.height)
            scroll.contentY = Math.min(bottom, scroll.contentHeight) - scroll.height;
    }

    Keys.onPressed: event => {
        if ((event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier)
            event.accepted = view.run.handleKey(event.key, event.text);
    }

    header: ScreenBar {
        screen: view
        backObjectName: "quizBack"
        onBackRequested: view.backRequested()

        BarButton {
            objectName: "quizAutoNext"
            symbol: view.run.autoNext ? "forward.fill" : "forward"
            label: view.run.autoNext ? "Auto-next on correct: on" : "Auto-next on correct: off"
            onClicked: view.run.toggleAutoNext()
        }
        BarButton {
            objectName: "quizSpeaker"
            symbol: view.run.readAloud ? "speaker.wave.2.fill" : "speaker.slash.fill"
            label: view.run.readAloud ? "Mute read-aloud" : "Unmute read-aloud"
            onClicked: view.run.toggleReadAloud()
        }
    }

    // No questions.
    ColumnLayout {
        objectName: "quizEmpty"
        visible: view.run.questionCount === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 4 * Theme.padding, 360)
        spacing: 8

        Label {
            text: Icons.glyph("list.bullet.clipboard")
            font.family: Icons.fontFamily
            font.pixelSize: 48
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "No questions"
            font.pixelSize: Theme.title2Size - 2
            font.weight: Font.Bold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "This deck has no text cards to quiz on."
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }

    // A question.
    ColumnLayout {
        objectName: "quizQuestion"
        visible: view.run.questionCount > 0 && !view.run.finished
        // A readable column, centred, in a wide window.
        width: Math.min(parent.width - 2 * Theme.padding, 760)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: Theme.padding
        spacing: 14

        RowLayout {
            Layout.fillWidth: true

            Label {
                objectName: "quizPoints"
                text: "Points: " + view.run.points + "/" + view.run.answered
                font.pixelSize: Theme.footnoteSize + 2
                font.weight: Font.DemiBold
                Accessible.name: text
                Layout.fillWidth: true
            }
            Label {
                objectName: "quizPosition"
                text: (view.run.index + 1) + " / " + view.run.questionCount
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
            }
        }

        ProgressBar {
            objectName: "quizProgress"
            from: 0
            to: Math.max(1, view.run.questionCount)
            value: view.run.answered
            Layout.fillWidth: true
            contentItem: Item {
                implicitHeight: 4

                Rectangle {
                    width: parent.width * (view.run.answered / Math.max(1, view.run.questionCount))
                    height: parent.height
                    radius: 2
                    color: Theme.pink
                }
            }
            background: Rectangle {
                implicitHeight: 4
                radius: 2
                color: Theme.tileBorder
            }
        }

        Flickable {
            id: scroll

            // Each question starts at its top.
            readonly property int question: view.run.index

            objectName: "quizScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: content.implicitHeight + 12
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // While the tutor chat is open its field is last: a new answer, or the field growing,
            // keeps the newest of the conversation and the field in view.
            onQuestionChanged: contentY = 0
            onContentHeightChanged: {
                if (view.run.askOpen)
                    contentY = Math.max(0, contentHeight - height);
            }

            // Inset by a focus ring's width, so that the scroll area does not cut the tiles' rings.
            ColumnLayout {
                id: content

                x: 6
                y: 6
                width: scroll.width - 2 * x
                spacing: 12

                Label {
                    objectName: "quizPrompt"
                    text: view.run.prompt
                    font.pixelSize: Theme.headlineSize
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    topPadding: 12
                    bottomPadding: 12
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "quizPickCount"
                    visible: view.run.correctCount >= 2 && !view.run.checked
                    text: "Pick " + view.run.correctCount
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignHCenter
                }
                Repeater {
                    id: optionTiles

                    model: view.run.optionModel

                    delegate: OptionTile {
                        required property int index
                        required property int palette

                        objectName: "quizOption" + index
                        fill: Theme.optionColor(palette)
                        Layout.fillWidth: true
                        // Once checked, Return is the screen's again: on to the next question.
                        Keys.onReturnPressed: event => event.accepted = view.run.tapOption(index)
                        Keys.onEnterPressed: event => event.accepted = view.run.tapOption(index)
                        onActiveFocusChanged: if (activeFocus) view.reveal(this)
                    }

                    onItemAdded: (index, tile) => tile.clicked.connect(() => view.run.tapOption(index))
                }
                ExplanationBlock {
                    visible: view.run.checked
                    run: view.run
                    Layout.fillWidth: true
                }
                // A new box for every checked question.
                AskBoxView {
                    box: view.run.askBox
                    Layout.fillWidth: true
                    onFieldLeft: view.forceActiveFocus()
                    onFocusMoved: shown => view.reveal(shown)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            Item {
                Layout.fillWidth: true
            }
            RoundButton {
                id: nextButton

                objectName: "quizNext"
                implicitWidth: 52
                implicitHeight: 52
                focusPolicy: Qt.TabFocus
                enabled: view.run.canCheck
                opacity: enabled ? 1 : 0.35
                font.family: Icons.fontFamily
                font.pixelSize: 26
                text: Icons.glyph(view.run.checked ? "arrow.right" : "checkmark")
                Accessible.name: view.run.checked ? qsTr("Next question") : qsTr("Check answer")
                contentItem: Label {
                    text: nextButton.text
                    font: nextButton.font
                    color: Theme.onTint
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 26
                    color: Theme.teal

                    FocusRing {
                        shown: nextButton.visualFocus
                        cornerRadius: 26
                    }
                }
                // Also while the tutor chat holds Return for its field.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: view.run.checkOrAdvance()
            }
        }
    }

    // The summary.
    ColumnLayout {
        objectName: "quizSummary"
        visible: view.run.finished
        anchors.centerIn: parent
        width: Math.min(parent.width - 4 * Theme.padding, 420)
        spacing: 18

        Label {
            objectName: "quizScore"
            text: view.run.points + "/" + view.run.questionCount
            font.pixelSize: 56
            font.weight: Font.Bold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "quizPercent"
            text: view.run.percent + "% correct"
            font.pixelSize: Theme.title2Size - 4
            color: view.run.metTarget ? Theme.green : Theme.orange
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Aim for 85% before booking the exam."
            font.pixelSize: Theme.footnoteSize
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        ActionButton {
            objectName: "quizRetry"
            visible: view.run.missedCount > 0
            text: "Retry the " + view.run.missedCount + " missed"
            prominent: true
            tint: Theme.red
            Layout.alignment: Qt.AlignHCenter
            onClicked: view.run.retryMissed()
        }
        ActionButton {
            objectName: "quizNewTest"
            text: "New test"
            tint: Theme.accent
            Layout.alignment: Qt.AlignHCenter
            onClicked: view.run.newTest()
        }
    }
}
