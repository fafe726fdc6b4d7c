import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Quiz
import Quillet.Ui

// Under a checked question: right or not, the wrong picks with their explanations, the answer,
// the card's `why` and its key doubt.
Rectangle {
    id: block

    required property QuizRun run

    objectName: "quizExplanation"
    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: Qt.alpha(block.run.right ? Theme.green : Theme.red, 0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: column.spokenText

    ColumnLayout {
        id: column

        readonly property string spokenText: heading.text + ". " + block.run.answerText + " " + block.run.why

        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            spacing: 6

            Label {
                text: Icons.glyph(block.run.right ? "checkmark.seal.fill" : "xmark.octagon.fill")
                font.family: Icons.fontFamily
                font.pixelSize: Theme.headlineSize + 2
                color: heading.color
            }
            Label {
                id: heading

                objectName: "quizVerdict"
                text: block.run.right ? "Correct" : "Not quite"
                font.pixelSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: block.run.right ? Theme.green : Theme.red
            }
        }
        Repeater {
            model: block.run.wrongPicks

            delegate: ColumnLayout {
                required property var modelData

                spacing: 2
                Layout.fillWidth: true

                Label {
                    text: "You picked " + parent.modelData.label
                    font.pixelSize: Theme.footnoteSize + 2
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    visible: text !== ""
                    text: parent.modelData.whyNot
                    font.pixelSize: Theme.footnoteSize + 2
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Label {
                objectName: "quizAnswer"
                text: block.run.answerText
                font.pixelSize: Theme.footnoteSize + 2
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "quizWhy"
                visible: text !== ""
                text: block.run.why
                font.pixelSize: Theme.footnoteSize + 2
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            visible: block.run.keyDoubt !== ""
            spacing: 6
            Layout.fillWidth: true

            Label {
                text: Icons.glyph("exclamationmark.triangle")
                font.family: Icons.fontFamily
                font.pixelSize: Theme.footnoteSize + 2
                color: Theme.orange
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "quizKeyDoubt"
                text: block.run.keyDoubt
                font.pixelSize: Theme.footnoteSize
                color: Theme.orange
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
