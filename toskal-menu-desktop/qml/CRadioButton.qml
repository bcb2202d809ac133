import QtQuick 2.5

// Radio button with a circle glyph. With canToggle false a click leaves the
// mark to whatever isToggled is bound to.
// Reads from the main scene's root: buttonsDisabled, fontfamily, and the
// icon font fontAwesome.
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
            width: 20
            text: radio.isToggled ? "\uf192" : "\uf10c"
            color: radio.isDisabled ? "#aaa" : "#eee"
            font.family: fontAwesome.name
            font.pixelSize: 22
        }

        Text {
            id: label
            objectName: "label"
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
}
