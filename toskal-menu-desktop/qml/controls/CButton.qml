import QtQuick 2.5
import "colors.js" as Colors

// Filled push button with an optional icon glyph in front of its text.
// Reads from the main scene's root: buttonsDisabled, fontfamily,
// focusRingShown, and the icon font fontAwesome.
Item {
    id: button

    property string btnText: ""
    property bool isDisabled: buttonsDisabled
    property string icon: ""
    property bool isSmall: false
    // Said by screen readers after the text, where the text alone is unclear.
    property string description: ""

    signal submit

    function click() {
        if (!isDisabled)
            submit()
    }

    height: 35
    width: face.width
    enabled: !isDisabled
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: btnText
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

    Rectangle {
        id: face
        objectName: "face"
        height: parent.height
        anchors.verticalCenter: parent.verticalCenter
        radius: 3
        clip: true
        // The darker blue of the design: white text on the lighter one is too
        // faint to read for many.
        color: button.isDisabled ? "#999999" : Colors.secondary900

        // Sized once, so the button does not jump when its text changes later.
        // Measured from the texts themselves: a button created hidden has no
        // laid-out row yet.
        Component.onCompleted: {
            width = (button.icon !== "" ? iconLabel.implicitWidth + contents.spacing : 0) + textLabel.implicitWidth + 20
        }

        Row {
            id: contents
            objectName: "contents"
            anchors.centerIn: parent
            spacing: 8
            opacity: button.isDisabled ? 0.5 : 1

            Text {
                id: iconLabel
                anchors.verticalCenter: parent.verticalCenter
                visible: button.icon !== ""
                text: button.icon
                Accessible.ignored: true
                color: "white"
                font.family: fontAwesome.name
                font.pixelSize: button.isSmall ? 18 : 20
            }

            Text {
                id: textLabel
                anchors.verticalCenter: parent.verticalCenter
                text: button.btnText
                Accessible.ignored: true
                color: "white"
                font.family: fontfamily
                font.pixelSize: button.isSmall ? 14 : 16
            }
        }

        Rectangle {
            objectName: "highlight"
            anchors.fill: parent
            radius: face.radius
            color: "white"
            opacity: 0.2
            // The keyboard's focus shows as the ring: under this plate the
            // text would be too faint to read.
            visible: !button.isDisabled && mouseArea.containsMouse
        }

        MouseArea {
            id: mouseArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.click()
        }
    }

    FocusRing {
        objectName: "focusRing"
    }
}
