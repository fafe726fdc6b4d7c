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

    // A nonstop voice quiz shows over every screen while it plays.
    header: VoiceQuizBar {
        onFocusReleased: stack.forceActiveFocus()
    }

    // Whatever screen graded, a grade that could not be saved is told, not dropped; so is progress
    // that did not read and was set aside. A screen that could not open says why.
    footer: Column {
        NoticeBar {
            objectName: "saveFailure"
            width: parent.width
            text: ProgressStore.notice
            symbol: "exclamationmark.triangle"
        }
        NoticeBar {
            objectName: "navigationNotice"
            width: parent.width
            text: Navigation.notice
            symbol: "exclamationmark.triangle"
        }
    }

    Component {
        id: studyPage

        StudyView {
            onPracticeTestRequested: Navigation.openPracticeTest()
            onBackRequested: Navigation.leave()
        }
    }

    Component {
        id: quizPage

        QuizView {
            onBackRequested: Navigation.leave()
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
        // At once: the navigation deletes the closed run after the screen that shows it.
        function onScreenClosed() {
            stack.pop(StackView.Immediate);
        }
        function onLeaveAsked() {
            leaveTest.open();
        }
    }

    Shortcut {
        sequences: QuitKeys.sequences
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
    Shortcut {
        objectName: "keyboardHelpShortcut"
        sequences: ["F1", "Ctrl+?"]
        context: Qt.ApplicationShortcut
        onActivated: keyboardHelp.open()
    }
    Shortcut {
        sequence: "Alt+Left"
        enabled: Navigation.canGoBack
        onActivated: Navigation.leave()
    }

    // Leaving a test halfway by a stray key would throw its score away unasked.
    Dialog {
        id: leaveTest

        objectName: "leaveTest"
        anchors.centerIn: Overlay.overlay
        width: Math.min(window.width - 4 * Theme.padding, 380)
        modal: true
        focus: true
        title: "Leave this test?"
        onOpened: keepTesting.forceActiveFocus(Qt.TabFocusReason)
        // Kept: the keys go back to the test.
        onRejected: stack.currentItem.forceActiveFocus()
        onAccepted: Navigation.back()

        Label {
            objectName: "leaveTestText"
            width: parent.width
            text: "Your answers so far are saved to your progress, but this test and its score end here."
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                id: keepTesting

                objectName: "keepTesting"
                text: "Keep going"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: leaveTest.reject()
            }
            Button {
                objectName: "leaveTestButton"
                text: "Leave test"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: leaveTest.accept()
            }
        }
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
        // The keys go back to the screen under it.
        onClosed: {
            Navigation.closeSheet();
            stack.currentItem.forceActiveFocus();
        }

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
        // The keys go back to the screen under it.
        onClosed: {
            Navigation.closeSheet();
            stack.currentItem.forceActiveFocus();
        }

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

    // Over whatever shows; closing it gives the keys back to the screen or sheet below.
    Popup {
        id: keyboardHelp

        objectName: "keyboardHelpSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.padding, 560)
        height: parent.height - 4 * Theme.padding
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onAboutToShow: keysBefore = window.activeFocusItem
        onClosed: {
            if (keysBefore)
                keysBefore.forceActiveFocus();
            keysBefore = null;
        }

        // Whatever had the keys before it opened, a screen or a sheet's field.
        property Item keysBefore

        background: Rectangle {
            radius: 12
            color: Theme.windowBackground
            border.color: Theme.tileBorder
        }

        Loader {
            id: keyboardHelpView

            anchors.fill: parent
            focus: true
            active: keyboardHelp.visible
            source: "qrc:/qt/qml/Quillet/App/KeyboardHelpSheet.qml"
        }
        Connections {
            target: keyboardHelpView.item
            ignoreUnknownSignals: true

            function onCloseRequested() {
                keyboardHelp.close();
            }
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

        // The import sheet opens by its own binding.
        function onSheetChanged() {
            if (Navigation.sheet === Navigation.Editor || Navigation.sheet === Navigation.Settings)
                sheet.open();
            else
                sheet.close();
        }
    }

    StackView {
        id: stack

        objectName: "screens"
        anchors.fill: parent
        focus: true
        initialItem: HomeView {
            onKeyboardHelpRequested: keyboardHelp.open()
        }
        // A key event rather than a shortcut, so that a field that has a use for Escape gets it
        // first.
        Keys.onEscapePressed: event => {
            event.accepted = Navigation.canGoBack;
            Navigation.leave();
        }
    }
}
