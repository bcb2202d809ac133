import QtQuick 2.5

// The busy sign: a turning spinner and the scene's loading text. It follows the
// scene's isLoading and fades in and out instead of popping.
// Reads from the main scene's root: isLoading, loadingText, fontfamily, and
// the icon font fontAwesome.
Item {
    anchors.fill: parent
    opacity: isLoading ? 1 : 0
    // Faded out, it is gone for screen readers too.
    visible: opacity > 0

    // A busy sign without measure: a progress bar with no range.
    Accessible.role: Accessible.ProgressBar
    Accessible.name: loadingText
    Accessible.description: qsTr("Busy")

    Behavior on opacity {
        NumberAnimation {
            duration: 100
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 10

        Text {
            id: spinner
            objectName: "spinner"
            Accessible.ignored: true
            text: "\uf110"
            color: "white"
            font.family: fontAwesome.name
            font.pixelSize: 24

            RotationAnimation on rotation {
                objectName: "spinAnimation"
                from: 0
                to: 360
                duration: 800
                loops: Animation.Infinite
                running: isLoading
            }
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: loadingText
            Accessible.ignored: true
            color: "white"
            font.family: fontfamily
            font.pixelSize: 20
        }
    }
}
