import QtQuick
import QtQuick.Controls
import Quillet.App
import Quillet.Authoring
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
        sequences: QuitKeys.sequences
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
    Shortcut {
        sequences: ["Escape", "Alt+Left"]
        enabled: Navigation.canGoBack
        onActivated: Navigation.back()
    }

    // The sheet the navigation opens, modal over the home screen and built afresh each time;
    // Escape or its own close control closes it.
    Popup {
        id: sheet

        objectName: "sheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.padding, 560)
        height: parent.height - 4 * Theme.padding
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: Navigation.closeSheet()

        background: Rectangle {
            radius: 12
            color: Theme.windowBackground
            border.color: Theme.tileBorder
        }

        contentItem: Loader {
            objectName: "sheetContent"
            focus: true
            active: Navigation.sheet !== Navigation.None
            sourceComponent: Navigation.sheet === Navigation.Editor ? editorSheet
                           : Navigation.sheet === Navigation.Settings ? settingsSheet : null
        }
    }

    Component {
        id: editorSheet

        EditorView {
            onCloseRequested: Navigation.closeSheet()
        }
    }

    Component {
        id: settingsSheet

        SettingsView {
            onCloseRequested: Navigation.closeSheet()
        }
    }

    Connections {
        target: Navigation

        function onSheetChanged() {
            if (Navigation.sheet === Navigation.None)
                sheet.close();
            else
                sheet.open();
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
