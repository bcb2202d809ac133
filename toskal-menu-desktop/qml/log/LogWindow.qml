import QtQuick 2.5
import QtQuick.Window 2.2
import Toskal.Log 1.0

// The log window: the most recent log lines of the application, newest at
// the bottom. The text can be selected and copied (Ctrl+A, Ctrl+C), not
// changed.
Window {
    id: window

    visible: false
    width: 800
    height: 400
    minimumWidth: 800
    maximumWidth: 800
    minimumHeight: 400
    maximumHeight: 400
    title: qsTr("Log Window")
    flags: Qt.Tool
    color: "white"

    function appendText(text) {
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

    LogView {
        id: logText
        objectName: "logText"

        anchors.fill: parent
        focus: true
        font.family: "monospace"
        font.pixelSize: 12
        color: "black"
        fillColor: "white"
        // Marks the view as one screen readers see; what they read of it
        // comes from the view's own accessible (logviewaccessible.cpp).
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Log lines")
    }

    LogScrollBar {
        objectName: "verticalScrollBar"
        view: logText
        vertical: true
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: 10
    }

    LogScrollBar {
        objectName: "horizontalScrollBar"
        view: logText
        vertical: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 10
        height: 10
    }
}
