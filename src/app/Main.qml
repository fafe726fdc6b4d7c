import QtQuick
import QtQuick.Controls
import Quillet.Quiz
import Quillet.Study
import Quillet.Ui

ThemedWindow {
    id: window

    width: 520
    height: 860
    minimumWidth: 420
    minimumHeight: 640
    visible: false
    title: qsTr("Quillet")

    // Swipe study over one deck, on top of the home screen.
    function openStudy(deckId) {
        const run = StudyLauncher.open(deckId);
        if (run)
            stack.push(studyPage, {run: run, deckId: deckId, canPracticeTest: QuizLauncher.canQuiz(deckId)});
    }

    // The quiz for one deck, on top of the screen shown.
    function openQuiz(run) {
        stack.push(quizPage, {run: run});
    }

    Component {
        id: studyPage

        StudyView {
            property string deckId

            onPracticeTestRequested: {
                const run = QuizLauncher.open(deckId);
                if (run)
                    window.openQuiz(run);
            }
        }
    }

    Component {
        id: quizPage

        QuizView {}
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: stack.depth > 1
        onActivated: stack.pop()
    }

    StackView {
        id: stack

        objectName: "screens"
        anchors.fill: parent
        focus: true
        initialItem: HomeView {
            onDeckOpened: deckId => window.openStudy(deckId)
        }
    }
}
