import QtQuick 2.5

// Radio button with a circle glyph. With canToggle false a click leaves the
// mark to whatever isToggled is bound to.
// Reads from the main scene's root: buttonsDisabled, fontfamily,
// focusRingShown, and the icon font fontAwesome.
// Within a group of choices the arrow keys move between them too (the group
// sets KeyNavigation).
Rectangle {
    id: radio

    property bool isToggled: false
    property alias text: label.text
    property bool isDisabled: buttonsDisabled
    property bool canToggle: true

    signal clicked

    function click() {
        if (isDisabled)
            return
        if (canToggle)
            isToggled = true
        clicked()
    }

    color: "#01ffffff"
    enabled: !isDisabled
    activeFocusOnTab: true

    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: isToggled
    // The toolkit does not tell screen readers that a scene item is
    // disabled: the description says it.
    Accessible.description: isDisabled ? qsTr("Unavailable while the engine is not ready") : ""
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

    onEnabledChanged: {
        if (!enabled)
            hoverPlate.visible = false
    }

    // Sized once from its contents; measured from the texts themselves, since
    // a button created hidden has no laid-out row yet.
    Component.onCompleted: {
        width = mark.width + row.spacing + label.implicitWidth
        height = Math.max(mark.implicitHeight, label.implicitHeight)
    }

    Rectangle {
        id: hoverPlate
        objectName: "hoverPlate"
        anchors.fill: row
        anchors.margins: -3
        color: "white"
        opacity: 0.2
        radius: 3
        visible: false
    }

    Row {
        id: row
        spacing: 5

        Text {
            id: mark
            objectName: "mark"
            Accessible.ignored: true
            width: 20
            text: radio.isToggled ? "\uf192" : "\uf10c"
            color: radio.isDisabled ? "#aaa" : "#eee"
            font.family: fontAwesome.name
            font.pixelSize: 22
        }

        Text {
            id: label
            objectName: "label"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            color: radio.isDisabled ? "#aaa" : "#eee"
            font.family: fontfamily + ", " + fontAwesome.name
            font.pixelSize: 18
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: {
            if (!radio.isDisabled)
                hoverPlate.visible = true
        }
        onExited: hoverPlate.visible = false
        onReleased: {
            if (!radio.isDisabled)
                hoverPlate.visible = false
        }
        onClicked: radio.click()
    }

    FocusRing {
        objectName: "focusRing"
        control: row
        gap: 5
    }
}
