import QtQuick 2.5

// Check box drawn as a glyph in front of its label. It has no disabled state:
// settings stay changeable while the engine is busy.
// Reads from the main scene's root: focusRingShown and the icon font
// fontAwesome.
Item {
    id: checkbox

    property bool isToggled: true
    property bool autoToggle: false
    property string text: "high"
    property string toolTipText: ""

    signal submit

    function click() {
        if (autoToggle)
            isToggled = !isToggled
        submit()
    }

    width: label.width + 10
    height: label.height + 5
    activeFocusOnTab: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.description: toolTipText
    Accessible.checkable: true
    Accessible.checked: isToggled
    Accessible.focusable: true
    // The role names its "Toggle" and "Press" actions already; handlers
    // here would name them a second time. The accessibility layer calls
    // these functions for them instead (and never flips "checked" by itself
    // then).
    function accessibleToggleAction() {
        click()
    }
    function accessiblePressAction() {
        click()
    }

    Keys.onReturnPressed: click()
    Keys.onEnterPressed: click()
    Keys.onSpacePressed: click()
    // Any other key, Tab above all, means the keyboard is in use: show the ring.
    Keys.onPressed: {
        focusRingShown = true
        event.accepted = false
    }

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
        Accessible.ignored: true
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
        onClicked: checkbox.click()
    }

    FocusRing {
        objectName: "focusRing"
        gap: 0
        radius: 5
    }
}
