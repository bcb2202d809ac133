import QtQuick 2.5

// A tool tip box hanging below its parent; the parent decides when it shows.
// Reads no property of the main scene's root.
Item {
    id: area

    property string toolTipTxt: ""
    property bool showToolTip: false

    anchors.fill: parent

    Rectangle {
        objectName: "toolTipBox"
        anchors.top: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: toolTipLabel.width + 4
        height: toolTipLabel.height + 4
        z: 200
        color: "#ffffaa"
        border.color: "#0a0a0a"
        visible: area.toolTipTxt !== "" && area.showToolTip

        Text {
            id: toolTipLabel
            anchors.centerIn: parent
            text: area.toolTipTxt
            color: "black"
        }
    }
}
