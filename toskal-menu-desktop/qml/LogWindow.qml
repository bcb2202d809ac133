import QtQuick 2.5
import QtQuick.Window 2.2

// The log window: every log line of the application, newest at the bottom.
// The text can be selected and copied, not changed.
Window {
    id: window

    visible: false
    width: 800
    height: 400
    minimumWidth: 800
    maximumWidth: 800
    minimumHeight: 400
    maximumHeight: 400
    title: "Log Window"
    flags: Qt.Tool
    color: "white"

    function appendText(text) {
        // A paragraph of its own: cheap however long the text already is.
        logText.append(text)
    }

    function show() {
        window.visibility = Window.Windowed
    }

    function hide() {
        window.visibility = Window.Hidden
    }

    function isVisible() {
        return window.visibility !== Window.Hidden
    }

    Flickable {
        id: flickable

        // Keeps the newest line in view while the reader is at the bottom.
        property bool followTail: true

        anchors.fill: parent
        contentWidth: Math.max(width, logText.paintedWidth)
        contentHeight: logText.paintedHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        onMovementEnded: followTail = atYEnd
        onContentHeightChanged: {
            if (followTail)
                contentY = Math.max(0, contentHeight - height)
        }

        TextEdit {
            id: logText
            objectName: "logText"

            width: flickable.width
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            persistentSelection: true
            textFormat: TextEdit.PlainText
            font.family: "monospace"
            font.pixelSize: 12
        }
    }

    // Where the visible part lies in the whole text.
    Rectangle {
        anchors.right: parent.right
        width: 6
        radius: 3
        color: "#80000000"
        visible: flickable.contentHeight > flickable.height
        y: flickable.visibleArea.yPosition * flickable.height
        height: Math.max(20, flickable.visibleArea.heightRatio * flickable.height)
    }
}
