import QtQuick
import QtQuick.Controls
import Quillet.Quiz
import Quillet.Ui

ThemedWindow {
    id: window

    width: 520
    height: 860
    minimumWidth: 420
    minimumHeight: 640
    visible: false
    title: qsTr("Quillet")

    // The quiz for one deck, on top of the home screen.
    function openQuiz(run) {
        stack.push(quizPage, {run: run});
    }

    Component {
        id: quizPage

        QuizView {}
    }

    StackView {
        id: stack

        anchors.fill: parent
        focus: true
        initialItem: HomeView {}
    }
}
