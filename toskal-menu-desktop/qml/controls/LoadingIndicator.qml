import QtQuick 2.5

// The busy sign: a turning spinner and the scene's loading text. It follows the
// scene's isLoading and fades in and out instead of popping.
// Reads from the main scene's root: isLoading, loadingText, fontfamily, and
// the icon font fontAwesome.
Item {
    id: indicator

    // Whether anyone can see the scene; the main scene binds it to its
    // window's state.
    property bool shown: true
    // The spinner's turn; kept here, since the spinner is made only when
    // first needed.
    property real spinnerAngle: 0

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

    // A turn in the icon's eight steps, one every 100 ms: the same 800 ms a
    // turn as a smooth one, at ten frames a second instead of the display's
    // rate, and no frame while nothing shows.
    Timer {
        objectName: "spinAnimation"
        interval: 100
        repeat: true
        running: isLoading && indicator.shown
        onTriggered: indicator.spinnerAngle += 45
    }

    // Made when the sign first begins to fade in, and kept: a frame drawn
    // before that shows nothing of it, and its icon size costs a font of its
    // own.
    Loader {
        anchors.centerIn: parent
        active: indicator.visible || item !== null

        sourceComponent: Row {
            spacing: 10

            Text {
                objectName: "spinner"
                Accessible.ignored: true
                text: "\uf110"
                color: "white"
                font.family: fontAwesome.name
                font.pixelSize: 24
                rotation: indicator.spinnerAngle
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
}
