import QtQuick 2.5
import "colors.js" as Colors

// A full-window view that waits beside the right edge of the window and slides
// in over the main view. Used as the base of the input and settings views.
// Reads from the main scene's root: fontfamily.
Rectangle {
    id: view

    property string title: ""
    property Component content

    function show() {
        body.active = true
        anchors.rightMargin = 0
    }

    function hide() {
        // Before the first layout the view has no width to slide by.
        if (width > 0) {
            anchors.rightMargin = -width
            mainView.show()
        }
    }

    width: parent.width
    height: parent.height
    color: Colors.primary500
    anchors.right: parent.right
    anchors.rightMargin: -width

    Behavior on anchors.rightMargin {
        NumberAnimation {
            duration: 300
            easing.type: Easing.InOutCubic
        }
    }

    // Built when the view is first shown: most starts never open it.
    Loader {
        id: body
        anchors.fill: parent
        active: false

        sourceComponent: Item {
            Rectangle {
                id: titleBar
                width: parent.width
                height: 35
                color: "#33ffffff"

                Text {
                    anchors.centerIn: parent
                    text: view.title
                    color: "#eee"
                    font.family: fontfamily
                    font.pixelSize: 16
                }

                CSelectionButton {
                    objectName: "backBtn"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    isLeft: true
                    text: "   "
                    onClicked: view.hide()
                }
            }

            Loader {
                id: loader
                sourceComponent: view.content
                anchors.centerIn: parent
                anchors.verticalCenterOffset: titleBar.height / 2
            }
        }
    }
}
