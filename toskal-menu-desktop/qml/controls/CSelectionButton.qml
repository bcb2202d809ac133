import QtQuick 2.5
import "colors.js" as Colors

// Flat text button, with an arrow that tells where it leads, or without arrow
// on a translucent plate.
// Reads from the main scene's root: buttonsDisabled, fontfamily,
// focusRingShown, and the icon font fontAwesome.
Item {
    id: button

    property string text: ""
    property bool isDisabled: buttonsDisabled
    property bool isLeft: false
    property bool showDirection: true
    // On the translucent plate the light grey is too faint: white there.
    property color btnColor: isDisabled ? "#aaa" : (showDirection ? "#eee" : "white")
    property int fontSize: 16
    // What screen readers call it: the text without its icon glyphs, or a
    // name of its own where the text says nothing (an arrow alone).
    property string accessibleName: text.replace(/[\uf000-\uf8ff]/g, "").trim()
    property string description: ""

    signal clicked

    function click() {
        if (!isDisabled)
            clicked()
    }

    width: row.width + (showDirection ? 5 : 15)
    height: row.height + (showDirection ? 5 : 15)
    enabled: !isDisabled
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    // The toolkit does not tell screen readers that a scene item is
    // disabled: the description says it.
    Accessible.description: isDisabled ? qsTr("Unavailable while the engine is not ready") : description
    Accessible.focusable: true
    // The button role names its "Press" action already; a handler here
    // would name it a second time. The accessibility layer calls this
    // function for it instead.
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

    // A disabled button hears no more of the pointer: its plate must not
    // stay lit from before.
    onEnabledChanged: {
        if (!enabled)
            hoverPlate.visible = false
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

    Rectangle {
        objectName: "borderPlate"
        anchors.fill: parent
        color: Colors.plate
        radius: 5
        smooth: true
        visible: !button.showDirection
    }

    Row {
        id: row
        objectName: "row"
        anchors.centerIn: parent
        spacing: 5

        Text {
            objectName: "leftArrow"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
            visible: button.isLeft && button.showDirection
            text: "\uf053"
            color: button.btnColor
            font.family: fontAwesome.name
            font.pixelSize: 16
        }

        Text {
            objectName: "label"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.btnColor
            font.family: fontfamily + ", " + fontAwesome.name
            font.pixelSize: button.fontSize
        }

        Text {
            objectName: "rightArrow"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 2
            visible: !button.isLeft && button.showDirection
            text: "\uf054"
            color: button.btnColor
            font.family: fontAwesome.name
            font.pixelSize: 16
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: {
            if (!button.isDisabled)
                hoverPlate.visible = true
        }
        onExited: hoverPlate.visible = false
        onReleased: {
            if (!button.isDisabled)
                hoverPlate.visible = false
        }
        onClicked: button.click()
    }

    FocusRing {
        objectName: "focusRing"
        radius: 5 + gap
    }
}
