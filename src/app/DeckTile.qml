import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Ui

// One deck on the home grid: its icon, name and card and mastered counts, laid out from the side
// the name is written from.
AbstractButton {
    id: tile

    required property string deckId
    required property string name
    required property string caption
    required property bool rightToLeft
    // The grid's current tile while the grid has the keyboard focus.
    property bool keyboardCurrent: false
    // The name is cut short: the tooltip shows it whole.
    property bool nameTruncated: false

    objectName: "deckTile_" + deckId
    padding: Theme.padding
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    // The labels align to the left explicitly, as mirroring flips only an explicit alignment.
    contentItem: ColumnLayout {
        spacing: 8

        Label {
            objectName: "deckIcon"
            text: Icons.glyph("rectangle.on.rectangle.angled")
            font.family: Icons.fontFamily
            font.pixelSize: Theme.title2Size
            color: Theme.accent
            Layout.alignment: Qt.AlignLeft
        }
        Label {
            objectName: "deckName"
            Layout.preferredHeight: Math.ceil(nameMetrics.lineSpacing * 2)
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            text: tile.name
            font.pixelSize: Theme.headlineSize
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
            onTruncatedChanged: tile.nameTruncated = truncated
        }
        Label {
            objectName: "deckCaption"
            horizontalAlignment: Text.AlignLeft
            text: tile.caption
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }

    FontMetrics {
        id: nameMetrics

        font.pixelSize: Theme.headlineSize
        font.weight: Font.DemiBold
    }

    background: Rectangle {
        radius: 20
        color: tile.pressed ? Theme.tilePressedBackground
                            : tile.hovered ? Theme.tileHoverBackground : Theme.tileBackground
        border.color: Theme.tileBorder
        border.width: 1

        FocusRing {
            shown: tile.keyboardCurrent
            cornerRadius: 20
        }
    }

    ToolTip.visible: hovered && nameTruncated
    ToolTip.delay: 600
    ToolTip.text: name

    Accessible.role: Accessible.Button
    Accessible.name: tile.name + ", " + tile.caption
}
