import QtQuick 2.5

// Flat text button, with an arrow that tells where it leads, or without arrow
// on a translucent plate.
// Reads from the main scene's root: buttonsDisabled, fontfamily, and the
// icon font fontAwesome.
Item {
    id: button

    property string text: ""
    property bool isDisabled: buttonsDisabled
    property bool isLeft: false
    property bool showDirection: true
    property color btnColor: isDisabled ? "#aaa" : "#eee"
    property int fontSize: 16

    signal clicked

    function click() {
        if (!isDisabled)
            clicked()
    }

    width: row.width + (showDirection ? 5 : 15)
    height: row.height + (showDirection ? 5 : 15)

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
        color: "#33ffffff"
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
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.btnColor
            font.family: fontfamily + ", " + fontAwesome.name
            font.pixelSize: button.fontSize
        }

        Text {
            objectName: "rightArrow"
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
}
