import QtQuick 2.5

// Check box drawn as a glyph in front of its label. It has no disabled state:
// settings stay changeable while the engine is busy.
// Reads from the main scene's root: the icon font fontAwesome.
Item {
    id: checkbox

    property bool isToggled: true
    property bool autoToggle: false
    property string text: "high"
    property string toolTipText: ""

    signal submit

    width: label.width + 10
    height: label.height + 5

    ToolTipArea {
        id: toolTip
        toolTipTxt: checkbox.toolTipText
    }

    Rectangle {
        id: hoverPlate
        objectName: "hoverPlate"
        anchors.fill: parent
        color: "white"
        opacity: 0.2
        radius: 5
        visible: false
    }

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        text: (checkbox.isToggled ? "\uf046" : "\uf096") + "  " + checkbox.text
        color: "white"
        font.family: fontfamilyNeue + ", " + fontAwesome.name
        font.pixelSize: 16
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: {
            hoverPlate.visible = true
            toolTip.showToolTip = true
        }
        onExited: {
            hoverPlate.visible = false
            toolTip.showToolTip = false
        }
        onReleased: hoverPlate.visible = false
        onClicked: {
            if (checkbox.autoToggle)
                checkbox.isToggled = !checkbox.isToggled
            checkbox.submit()
        }
    }
}
