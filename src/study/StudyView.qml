import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Speech
import Quillet.Study
import Quillet.Ui

// Swipe study over one deck: the top card flips on a tap, is graded by a swipe right or left (or
// the buttons, or the arrow keys) and skipped by holding it; the card behind grows into place.
// Everything shown and decided comes from `run`; this file draws it and runs the animations the
// run announces.
Page {
    id: view

    required property StudyRun run
    // Whether the deck can be quizzed: the tool bar then offers the practice test.
    property bool canPracticeTest: false

    signal practiceTestRequested
    signal backRequested

    // How far the swipe has gone towards grading, 0 to 1: the stamps and the card behind follow.
    readonly property real progress: CardSwipe.progress(run.drag)

    objectName: "studyView"
    title: run.deckName
    focus: true
    background: null

    function appear() {
        forceActiveFocus();
        run.shown();
    }

    // Once per appearance: in a stack view as it starts to become the current screen (pushed, or
    // back from the practice test, where the run goes on where it was); outside one as it is made.
    Component.onCompleted: {
        if (StackView.view === null)
            appear();
    }
    StackView.onActivating: appear()

    Keys.onPressed: event => {
        if ((event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier)
            event.accepted = view.run.handleKey(event.key);
    }

    header: ScreenBar {
        screen: view
        backObjectName: "studyBack"
        onBackRequested: view.backRequested()

        BarButton {
            objectName: "quizButton"
            visible: view.canPracticeTest
            symbol: "list.bullet.clipboard"
            label: "Practice test"
            onClicked: view.practiceTestRequested()
        }
        BarButton {
            objectName: "readAloudButton"
            symbol: CardSpeaker.enabled ? "speaker.wave.2.fill" : "speaker.slash.fill"
            label: CardSpeaker.enabled ? "Mute read-aloud" : "Unmute read-aloud"
            onClicked: view.run.toggleReadAloud()
        }
    }

    Connections {
        target: view.run

        function onFlyStarted(target) {
            springBack.stop();
            fly.to = target;
            fly.restart();
        }
        function onSpringBack() {
            springBack.restart();
        }
        function onSkipped() {
            arrivalAnimation.restart();
        }
        function onTurned() {
            turnAnimation.restart();
        }
    }

    // The graded card leaves with an ease-in; once it is off, the run grades it.
    PropertyAnimation {
        id: fly

        target: view.run
        property: "drag"
        duration: 220
        easing.type: Easing.InQuad
        onFinished: view.run.finishFly()
    }
    // A released card that was not graded goes back to rest with a slight overshoot, the feel of
    // a spring at seven tenths of critical damping.
    PropertyAnimation {
        id: springBack

        target: view.run
        property: "drag"
        to: Qt.size(0, 0)
        duration: 350
        easing.type: Easing.OutBack
        easing.overshoot: 0.9
    }
    // After a skip the next card comes forward from its place behind.
    NumberAnimation {
        id: arrivalAnimation

        target: topCard
        property: "arrival"
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.InOutQuad
    }
    // A flip turns the card over: the side turned away first, then the new side, settling
    // without overshoot.
    NumberAnimation {
        id: turnAnimation

        target: topCard
        property: "turn"
        from: 180
        to: 0
        duration: 350
        easing.type: Easing.OutCubic
    }

    ColumnLayout {
        objectName: "studying"
        visible: !view.run.complete
        // A readable column, centred, in a wide window.
        width: Math.min(parent.width - 2 * Theme.padding, 760)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: Theme.padding
        spacing: 14

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true

            ProgressBar {
                objectName: "studyProgress"
                from: 0
                to: Math.max(1, view.run.cardCount)
                value: view.run.index
                Layout.fillWidth: true
                contentItem: Item {
                    implicitHeight: 4

                    Rectangle {
                        width: parent.width * (view.run.index / Math.max(1, view.run.cardCount))
                        height: parent.height
                        radius: 2
                        color: Theme.blue
                    }
                }
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: Theme.tileBorder
                }
            }
            Label {
                objectName: "studyPosition"
                text: (view.run.index + 1) + " / " + view.run.cardCount
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
                Layout.alignment: Qt.AlignHCenter
            }
        }

        Item {
            id: cardStack

            objectName: "cardStack"
            Layout.fillWidth: true
            Layout.fillHeight: true

            CardFace {
                objectName: "behindCard"
                visible: view.run.hasBehind
                anchors.fill: parent
                side: view.run.behind
                scale: 0.94 + 0.06 * view.progress
                opacity: 0.7 + 0.3 * view.progress
                transform: Translate {
                    y: 14 - 14 * view.progress
                }
            }

            Item {
                id: topCard

                // 0 while a skipped-to card waits behind, 1 once it is in place.
                property real arrival: 1
                // Degrees still to turn after a flip.
                property real turn: 0

                objectName: "topCard"
                anchors.fill: parent
                scale: 0.94 + 0.06 * topCard.arrival
                opacity: 0.7 + 0.3 * topCard.arrival
                Accessible.role: Accessible.Button
                Accessible.name: view.run.current.text
                Accessible.description: "Click to flip. Swipe right for got it, left for missed it, hold to skip."
                transform: [
                    Rotation {
                        origin.x: topCard.width / 2
                        origin.y: topCard.height / 2
                        axis {
                            x: 0
                            y: 1
                            z: 0
                        }
                        angle: topCard.turn
                    },
                    Rotation {
                        origin.x: topCard.width / 2
                        origin.y: topCard.height / 2
                        angle: view.run.drag.width / 18
                    },
                    Translate {
                        x: view.run.drag.width
                        y: view.run.drag.height + 14 - 14 * topCard.arrival
                    }
                ]

                CardFace {
                    objectName: "currentCard"
                    anchors.fill: parent
                    side: view.run.current
                    bare: topCard.turn > 90
                }

                BarButton {
                    objectName: "cardSpeaker"
                    visible: topCard.turn <= 90
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 12
                    symbol: CardSpeaker.speaking ? "stop.circle.fill" : "speaker.wave.2.circle.fill"
                    label: CardSpeaker.speaking ? "Stop reading" : "Read card aloud"
                    font.pixelSize: Theme.titleSize
                    palette.buttonText: Theme.blue
                    onClicked: view.run.readCardAloud()
                }

                Stamp {
                    objectName: "gotStamp"
                    text: "GOT IT"
                    tint: Theme.green
                    rotation: -14
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: 22
                    opacity: view.run.drag.width > 0 ? view.progress : 0
                }
                Stamp {
                    objectName: "missedStamp"
                    text: "MISSED"
                    tint: Theme.red
                    rotation: 14
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 22
                    opacity: view.run.drag.width < 0 ? view.progress : 0
                }
            }

            // On the stack rather than the moving card, so a rotated card does not tilt the
            // drag's coordinates; the card fills the stack at rest.
            TapHandler {
                objectName: "cardTap"
                longPressThreshold: 0.6
                dragThreshold: 10
                onTapped: view.run.flip()
                onLongPressed: view.run.skip()
            }
            DragHandler {
                objectName: "cardDrag"
                target: null
                dragThreshold: 14
                onActiveChanged: {
                    if (active)
                        springBack.stop();
                    else
                        view.run.release(centroid.velocity.x);
                }
                onCentroidChanged: {
                    if (active)
                        view.run.dragTo(centroid.scenePressPosition, centroid.scenePosition);
                }
            }
        }

        RowLayout {
            spacing: 28
            Layout.alignment: Qt.AlignHCenter

            RoundControl {
                objectName: "missedButton"
                symbol: "xmark"
                label: "Missed it"
                tint: Theme.red
                enabled: !view.run.flyingOff
                onClicked: view.run.fly(StudyRun.Missed)
            }
            RoundControl {
                objectName: "undoButton"
                symbol: "arrow.uturn.backward"
                label: "Undo last card"
                tint: Theme.secondaryText
                frame: 22
                font.bold: false
                font.weight: Font.DemiBold
                enabled: view.run.canUndo
                Layout.alignment: Qt.AlignVCenter
                onClicked: view.run.undo()
            }
            RoundControl {
                objectName: "gotButton"
                symbol: "checkmark"
                label: "Got it"
                tint: Theme.green
                prominent: true
                enabled: !view.run.flyingOff
                onClicked: view.run.fly(StudyRun.Got)
            }
        }
    }

    // The end of the queue; a deck without cards ends before it starts, and says so.
    ColumnLayout {
        objectName: "completion"
        visible: view.run.complete
        anchors.centerIn: parent
        width: Math.min(parent.width - 4 * Theme.padding, 360)
        spacing: 8

        Label {
            text: Icons.glyph(view.run.empty ? "rectangle.on.rectangle.angled" : "checkmark.seal")
            font.family: Icons.fontFamily
            font.pixelSize: 56
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "completionTitle"
            text: view.run.empty ? "No cards yet" : "Deck complete"
            font.pixelSize: Theme.title2Size - 2
            font.weight: Font.Bold
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "completionCounts"
            text: view.run.empty ? "This deck has no cards to study yet."
                                 : view.run.gotCount + " got it · " + view.run.missedCount + " missed"
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        ActionButton {
            objectName: "studyAgain"
            visible: !view.run.empty
            text: "Study again"
            prominent: true
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            onClicked: view.run.start()
        }
    }
}
