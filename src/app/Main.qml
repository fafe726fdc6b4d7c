import QtQuick
import QtQuick.Controls
import Quillet.App
import Quillet.Model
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

    // Whatever screen graded, a grade that could not be saved is told, not dropped; so is progress
    // that did not read and was set aside.
    footer: NoticeBar {
        objectName: "saveFailure"
        text: ProgressStore.notice
        symbol: "exclamationmark.triangle"
    }

    Component {
        id: studyPage

        StudyView {
            onPracticeTestRequested: Navigation.openPracticeTest()
            onBackRequested: Navigation.back()
        }
    }

    Component {
        id: quizPage

        QuizView {
            onBackRequested: Navigation.back()
        }
    }

    // The stack shows the screens the navigation opens and closes.
    Connections {
        target: Navigation

        function onStudyOpened(run: StudyRun, canPracticeTest: bool) {
            stack.push(studyPage, {run: run, canPracticeTest: canPracticeTest});
        }
        function onQuizOpened(run: QuizRun) {
            stack.push(quizPage, {run: run});
        }
        function onScreenClosed() {
            stack.pop();
        }
    }

    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: Navigation.canGoBack
        onActivated: Navigation.back()
    }

    // The import sheet is the only screen with a web view: the browser engine loads the first time
    // it opens, never at start, and each opening starts empty.
    Popup {
        id: importSheet

        objectName: "importSheet"
        parent: Overlay.overlay
        width: parent.width
        height: parent.height
        padding: 0
        modal: true
        focus: true
        visible: Navigation.sheet === Navigation.Import
        closePolicy: Popup.CloseOnEscape
        onClosed: Navigation.closeSheet()

        Loader {
            id: importView

            anchors.fill: parent
            active: importSheet.visible
            focus: true
            source: "qrc:/qt/qml/Quillet/WebImport/ImportView.qml"
        }
        Connections {
            target: importView.item
            ignoreUnknownSignals: true

            function onCloseRequested() {
                Navigation.closeSheet();
            }
        }
    }

    StackView {
        id: stack

        objectName: "screens"
        anchors.fill: parent
        focus: true
        initialItem: HomeView {}
    }
}
