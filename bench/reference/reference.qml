import QtQuick 2.5

// The least a window of this kind can show: one rectangle, one text.
Rectangle {
    width: 450
    height: 240
    color: "#f4f4f4"

    Text {
        anchors.centerIn: parent
        text: "Reference"
        font.pixelSize: 18
    }
}
