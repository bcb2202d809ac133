import QtQuick 2.5
import "colors.js" as Colors

// Shown in place of the buttons when the engine was given up or could not be
// started: what happened, the engine's last lines (selectable and copyable,
// newest at the bottom) and a way to start it again.
Item {
    id: view

    property string headline: ""
    property string explanation: ""
    property string output: ""

    signal restartRequested

    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Engine failure")

    Text {
        id: headlineText
        objectName: "failureHeadline"
        anchors.top: parent.top
        anchors.topMargin: 26
        x: 10
        width: parent.width - 20
        text: view.headline
        Accessible.role: Accessible.StaticText
        Accessible.name: view.headline.replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "")
        color: "white"
        font.family: "Helvetica Neue, Helvetica, Nimbus Sans"
        font.pixelSize: 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
    }

    Text {
        id: explanationText
        objectName: "failureExplanation"
        anchors.top: headlineText.bottom
        anchors.topMargin: 4
        x: 10
        width: parent.width - 20
        text: view.explanation
        // The whole explanation, also where the view cuts it short.
        Accessible.role: Accessible.StaticText
        Accessible.name: view.explanation
        color: "#dddddd"
        font.family: "Helvetica Neue, Helvetica, Nimbus Sans"
        font.pixelSize: 11
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    Rectangle {
        objectName: "engineOutputBox"
        anchors.top: explanationText.bottom
        anchors.topMargin: 6
        anchors.bottom: restartButton.top
        anchors.bottomMargin: 6
        x: 10
        width: parent.width - 20
        color: Colors.primary50
        radius: 3

        Flickable {
            id: outputFlick
            objectName: "engineOutputFlick"
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            contentWidth: width
            contentHeight: outputEdit.paintedHeight
            boundsBehavior: Flickable.StopAtBounds
            // The newest line is the one that matters: keep it in sight, also
            // when the view is made with its lines already there.
            function showNewest() {
                contentY = Math.max(0, contentHeight - height)
            }
            onContentHeightChanged: showNewest()
            onHeightChanged: showNewest()

            TextEdit {
                id: outputEdit
                objectName: "engineOutput"
                width: outputFlick.width
                text: view.output
                readOnly: true
                // Reached with Tab, to read, select and copy the lines.
                activeFocusOnTab: true
                Accessible.name: qsTr("Engine output")
                Accessible.description: qsTr("The engine's last lines")
                selectByMouse: true
                persistentSelection: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: "white"
                selectionColor: Colors.secondary500
                font.family: "monospace"
                font.pixelSize: 10
            }
        }

        FocusRing {
            objectName: "outputFocusRing"
            focusItem: outputEdit
        }

        Text {
            anchors.centerIn: parent
            visible: view.output === ""
            text: qsTr("The engine printed nothing.")
            // Light enough to read on the dark box.
            color: "#bbbbbb"
            font.family: "Helvetica Neue, Helvetica, Nimbus Sans"
            font.pixelSize: 11
        }
    }

    CButton {
        id: restartButton
        objectName: "restartEngineBtn"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        height: 30
        isDisabled: false
        btnText: qsTr("Restart Engine")
        icon: "\uf01e"
        onSubmit: view.restartRequested()
    }

}
