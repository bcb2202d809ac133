import QtQuick 2.5
import QtQuick.Window 2.2
import "colors.js" as Colors
import "statuscodes.js" as Status

// Content of the application window: version, engine status, the calibration
// buttons for the current input type, and the doors to the input and settings
// views. The controller writes the properties below and calls checkAspectRatio().
Rectangle {
    id: root

    // The design's faces. Where they are missing (Linux), the face metric-
    // compatible with Helvetica that the system installs takes their place, so
    // the texts keep the widths they were laid out for; it is named here, not
    // left to the font fallback, which would search the system's fonts for
    // every family and size.
    property string fontfamily: "Helvetica, Nimbus Sans"
    property string fontfamilyNeue: "Helvetica Neue, " + fontfamily
    property bool isLoading: false
    property bool isTouch: true
    property bool buttonsDisabled: !isReady
    property bool isGreaterEqualsWin8: false
    property bool aspectRatioWarningShown: false
    property string loadingText: qsTr("Loading...")
    property string versionText: ""
    property string statusText: qsTr("Starting up...")
    property bool isReady: Status.allowsCommands(status) && !isLoading
    property int status: Status.unknown
    property bool isAutoStart: true
    property bool isDisableCpuIdle: false
    property bool isKeepACpuRunning: false
    property bool pauseCalib: false
    // Why the engine is down (given up, or its program could not be started),
    // and its last output lines; set by the controller.
    property string engineFailure: ""
    property string engineOutput: ""
    property bool engineCannotStart: false
    property bool showsEngineFailure: engineFailure !== "" && (status === Status.gaveUp || engineCannotStart)

    signal windowClosing

    function checkAspectRatio() {
        checkScreenAspectRatio(Screen.width, Screen.height)
    }

    // The check itself, for a screen of the given size in device-independent pixels.
    function checkScreenAspectRatio(screenWidth, screenHeight) {
        // Not while the engine is unsettled or uncalibrated: the user has other
        // things to deal with first.
        if (!isGreaterEqualsWin8 || !Status.allowsAspectRatioCheck(status) || isLoading)
            return
        // A screen without a size yet tells nothing about its ratio.
        if (!(screenWidth > 0 && screenHeight > 0))
            return

        var ratio = screenWidth / screenHeight
        console.debug("aspect ratio changed to: " + ratio + " (" + screenWidth + "x" + screenHeight + ")")
        if (ratio > 1.8 || ratio < 1.7) {
            console.debug("Ratio is not 16:9, it is " + ratio + " show warning, if not done so already!")
            if (!aspectRatioWarningShown) {
                aspectRatioWarning.show()
                aspectRatioWarningShown = true
            }
        } else if (aspectRatioWarningShown) {
            aspectRatioWarning.hide()
            aspectRatioWarningShown = false
        }
    }

    width: 450
    height: 240
    color: Colors.primary500

    // Runs only when the value really changes: the controller forwards every
    // notification, repeats included.
    onStatusChanged: {
        if (status !== Status.busy)
            isLoading = false

        switch (status) {
        case Status.ready:
            statusText = qsTr("Started and ready")
            checkAspectRatio()
            break
        case Status.notConnected:
            statusText = qsTr("Not connected to Toskal.<br>Please connect the USB cable.")
            break
        case Status.lightDisturbance:
            statusText = qsTr("Light disturbance detected.")
            break
        case Status.calibrationAborted:
            statusText = qsTr("Calibration aborted.")
            break
        case Status.calibrationFailed:
            statusText = qsTr("Calibration failed, please try again.")
            break
        case Status.notCalibrated:
            statusText = qsTr("Started, Toskal not calibrated.")
            break
        case Status.recovering:
            statusText = qsTr("A problem occured, please wait...")
            break
        case Status.busy:
            isLoading = true
            break
        case Status.gaveUp:
            statusText = qsTr("A problem occured, please restart Toskal.")
            break
        case Status.lastActionFailed:
            statusText = qsTr("Last action failed please try again.")
            break
        case Status.startingUp:
            isLoading = true
            statusText = qsTr("Starting up...")
            break
        }
    }

    // A settings view cannot be left open on disabled buttons; the input view
    // stays, showing its choice greyed out until the engine is ready again.
    onButtonsDisabledChanged: {
        if (buttonsDisabled)
            settingsView.hide()
    }

    FontLoader {
        id: fontAwesome
        source: "qrc:///fontawesome-webfont.ttf"
    }

    Rectangle {
        objectName: "keyHandler"
        anchors.fill: parent
        color: "transparent"
        focus: true

        Keys.onPressed: {
            if (event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier)) {
                mainwindow.openLogWindow()
                event.accepted = true
            }
        }

        Rectangle {
            id: mainView
            objectName: "mainView"

            function show() {
                anchors.leftMargin = 0
            }

            function hide() {
                anchors.leftMargin = -width
            }

            anchors.fill: parent
            color: "transparent"

            Behavior on anchors.leftMargin {
                NumberAnimation {
                    duration: 200
                    easing.type: Easing.InOutCubic
                }
            }

            Text {
                objectName: "versionText"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 10
                anchors.rightMargin: 10
                text: versionText
                color: "white"
                font.family: fontfamilyNeue
                font.pixelSize: 12
            }

            // Made only when there is a failure to show: most runs never
            // need it, and its texts and monospace font cost start-up time.
            Loader {
                objectName: "engineFailureView"
                anchors.fill: parent
                active: showsEngineFailure
                visible: active
                sourceComponent: EngineFailureView {
                    headline: engineCannotStart ? qsTr("The engine could not be started.") : statusText
                    explanation: engineFailure
                    output: engineOutput
                    onRestartRequested: mainwindow.restartEngine()
                }
            }

            Column {
                anchors.centerIn: parent
                spacing: 25
                visible: !showsEngineFailure

                Rectangle {
                    width: root.width
                    height: 35
                    color: "transparent"

                    Text {
                        objectName: "statusText"
                        anchors.centerIn: parent
                        visible: !isLoading
                        text: statusText
                        color: "white"
                        font.family: fontfamilyNeue
                        font.pixelSize: 20
                        lineHeight: 1.2
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.StyledText
                    }

                    LoadingIndicator {
                        objectName: "loadingIndicator"
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10

                    CButton {
                        id: autoBtn
                        objectName: "autoBtn"
                        btnText: qsTr("Auto Calibration")
                        icon: "\uf140"
                        visible: !isTouch
                        onSubmit: mainwindow.startAutoCalibration()
                    }

                    CButton {
                        id: calibrateTouchBtn
                        objectName: "calibrateTouchBtn"
                        btnText: qsTr("Touch Calibration")
                        icon: "\uf25a"
                        visible: isTouch
                        onSubmit: mainwindow.startManualCalibration()
                    }

                    CButton {
                        id: manualBtn
                        objectName: "manualBtn"
                        btnText: qsTr("Manual Calibration")
                        icon: "\uf05b"
                        visible: !isTouch
                        onSubmit: mainwindow.startManualCalibration()
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 20

                    CSelectionButton {
                        objectName: "scanrailBtn"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Scanrail Calibration")
                        showDirection: false
                        fontSize: 14
                        visible: !isTouch && operatingSystem === "win"
                        onClicked: mainwindow.calibrateScanrail()
                    }

                    CSelectionButton {
                        objectName: "inputBtn"
                        anchors.verticalCenter: parent.verticalCenter
                        text: isTouch ? qsTr("Finger") : qsTr("Stylus")
                        onClicked: {
                            mainView.hide()
                            inputSelection.show()
                        }
                    }

                    CSelectionButton {
                        objectName: "settingsBtn"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\uf013 " + qsTr("Settings")
                        onClicked: {
                            mainView.hide()
                            settingsView.show()
                        }
                    }
                }
            }
        }

        InputSelection {
            id: inputSelection
            objectName: "inputSelection"
        }

        SettingsView {
            id: settingsView
            objectName: "settingsView"
        }
    }

    AspectRatioWarningView {
        id: aspectRatioWarning
        objectName: "aspectRatioWarning"
        anchors.fill: parent
    }
}
