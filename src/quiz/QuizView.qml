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

    title: run.deckName
    focus: true
    background: null

    Component.onCompleted: run.shown()
    Component.onDestruction: run.closed()

    Keys.onPressed: event => {
        if (event.modifiers !== Qt.NoModifier)
            return;
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            if (!view.run.askOpen && view.run.canCheck)
                view.run.checkOrAdvance();
            event.accepted = true;
        } else if (view.run.typeKey(event.text)) {
            event.accepted = true;
        }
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
        anchors.fill: parent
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

        ScrollView {
            id: scroll

            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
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
                }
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
