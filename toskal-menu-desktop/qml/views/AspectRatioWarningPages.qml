import QtQuick 2.5
import Toskal.Engine 1.0

// The two pages of the aspect-ratio warning (AspectRatioWarningView.qml), in
// a file of their own so that they are read only when the warning is first
// shown. They hide the warning (its id: warning) when done, and call the
// context property "mainwindow".
Item {
    // The page's first button takes the focus.
    function focusPage() {
        (firstPage.visible ? ignoreButton : goBackButton).forceActiveFocus()
    }

    Rectangle {
        id: firstPage
        objectName: "firstPage"
        anchors.fill: parent
        anchors.margins: 10
        color: "transparent"

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -(firstPageButtons.height - 10)
            width: parent.width - 40
            color: "#eee"
            textFormat: Text.RichText
            wrapMode: Text.WordWrap
            font.pixelSize: 16
            Accessible.role: Accessible.StaticText
            Accessible.name: text.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim()
            text: qsTr("This Screen is not set to a widescreen (16:9) resolution.<br><br>\n                   If the touch accuracy is not satisfactory, <b>choose one of the following options or ignore:</b>")
        }

        Row {
            id: firstPageButtons
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            CButton {
                id: ignoreButton
                objectName: "ignoreBtn"
                isSmall: true
                btnText: qsTr("Ignore")
                onSubmit: warning.hide()
            }

            CButton {
                objectName: "warningOffsetBtn"
                isSmall: true
                btnText: qsTr("Correct Offset")
                onSubmit: {
                    mainwindow.runCommand(Command.OffsetCorrection)
                    warning.hide()
                }
            }

            CButton {
                objectName: "graphicsSettingsBtn"
                isSmall: true
                btnText: qsTr("Change graphics settings")
                onSubmit: {
                    firstPage.visible = false
                    secondPage.visible = true
                    goBackButton.forceActiveFocus()
                }
            }
        }
    }

    Rectangle {
        id: secondPage
        objectName: "secondPage"
        anchors.fill: parent
        anchors.margins: 10
        color: "transparent"
        visible: false

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.top: parent.top
            anchors.topMargin: 10
            width: parent.width - 20
            color: "#eee"
            textFormat: Text.RichText
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text.replace(/<li>/g, " - ").replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim()
            text: qsTr("Apply one of the following changes to achieve better touch accuracy:")
                  + "<ol type=\"A\">\n        <li>"
                  + qsTr("Change your graphics scaling to \"Scale Fullscreen\" or \"Maintain Display Scaling\"\n                      inside the Graphics Control Panel of you graphics card.")
                  + "<br></li>\n        <li>"
                  + qsTr("Set a 16:9 resolution such as 1360x768, 1600x900 or 1920x1080.")
                  + "</li>\n    </ol>"
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            CButton {
                id: goBackButton
                objectName: "goBackBtn"
                isSmall: true
                icon: "\uf053"
                btnText: qsTr("Go back")
                onSubmit: {
                    secondPage.visible = false
                    firstPage.visible = true
                    ignoreButton.forceActiveFocus()
                }
            }

            CButton {
                objectName: "closeBtn"
                isSmall: true
                icon: "\uf00d"
                btnText: qsTr("Close this dialog")
                onSubmit: warning.hide()
            }
        }
    }
}
