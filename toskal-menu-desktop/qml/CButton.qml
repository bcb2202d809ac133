import QtQuick 2.5
import "colors.js" as Colors

// Filled push button with an optional icon glyph in front of its text.
// Reads from the main scene's root: buttonsDisabled, fontfamily, and the
// icon font fontAwesome.
Item {
    id: button

    property string btnText: ""
    property bool isDisabled: buttonsDisabled
    property string icon: ""
    property bool isSmall: false

    signal submit

    function click() {
        if (!isDisabled)
            submit()
    }

    height: 35
    width: face.width

    Keys.onReturnPressed: click()
    Keys.onEnterPressed: click()

    Rectangle {
        id: face
        objectName: "face"
        height: parent.height
        anchors.verticalCenter: parent.verticalCenter
        radius: 3
        clip: true
        color: button.isDisabled ? "#999999" : Colors.secondary500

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
            opacity: button.isDisabled ? 0.5 : (mouseArea.containsMouse ? 1 : 0.95)

            Text {
                id: iconLabel
                anchors.verticalCenter: parent.verticalCenter
                visible: button.icon !== ""
                text: button.icon
                color: "white"
                font.family: fontAwesome.name
                font.pixelSize: button.isSmall ? 18 : 20
            }

            Text {
                id: textLabel
                anchors.verticalCenter: parent.verticalCenter
                text: button.btnText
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
            visible: !button.isDisabled && (button.activeFocus || mouseArea.containsMouse)
        }

        MouseArea {
            id: mouseArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.click()
        }
    }
}
