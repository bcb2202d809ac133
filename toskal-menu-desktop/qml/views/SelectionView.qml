import QtQuick 2.5
import "colors.js" as Colors

// A full-window view that waits beside the right edge of the window and slides
// in over the main view. Used as the base of the input and settings views.
// Tab walks its controls only while it is shown; Escape, or the back
// button, closes it; closing emits closed() so the opener can take the
// focus back.
// Reads from the main scene's root: fontfamily.
Rectangle {
    id: view

    property string title: ""
    // The view's controls, by file: their types are loaded when the view is
    // first shown, not with the scene.
    property url contentSource
    property bool isShown: false

    signal closed

    function show() {
        body.active = true
        isShown = true
        anchors.rightMargin = 0
        // The first control of the content, or the chosen one of a group;
        // the back button where none can take the focus now.
        var content = body.item.content.item
        var first = content.nextItemInFocusChain(true)
        if (!contains(content, first))
            first = body.item.backButton
        for (var it = first; contains(content, it); it = it.nextItemInFocusChain(true)) {
            if (it.Accessible.role === Accessible.RadioButton && it.isToggled) {
                first = it
                break
            }
            if (it.nextItemInFocusChain(true) === first)
                break
        }
        first.forceActiveFocus()
    }

    function contains(ancestor, item) {
        for (var it = item; it; it = it.parent) {
            if (it === ancestor)
                return true
        }
        return false
    }

    function hide() {
        // Before the first layout the view has no width to slide by.
        if (width > 0) {
            anchors.rightMargin = -width
            mainView.show()
            if (isShown) {
                isShown = false
                closed()
            }
        }
    }

    width: parent.width
    height: parent.height
    color: Colors.primary500
    anchors.right: parent.right
    anchors.rightMargin: -width
    // Out of the window it is out of the Tab chain and of screen readers'
    // sight.
    visible: isShown || anchors.rightMargin > -width

    Accessible.role: Accessible.Pane
    Accessible.name: title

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
            property alias content: loader
            property alias backButton: backButton

            Rectangle {
                id: titleBar
                width: parent.width
                height: 35
                color: Colors.plate

                Text {
                    objectName: "title"
                    anchors.centerIn: parent
                    text: view.title
                    color: "white"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font.family: fontfamily
                    font.pixelSize: 16
                }

                CSelectionButton {
                    id: backButton
                    objectName: "backBtn"
                    accessibleName: qsTr("Back")
                    description: qsTr("Closes this view")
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
                source: view.contentSource
                anchors.centerIn: parent
                anchors.verticalCenterOffset: titleBar.height / 2
            }
        }
    }
}
