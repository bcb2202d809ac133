import QtQuick 2.5
import "colors.js" as Colors
import Toskal.Engine 1.0

// Content of the application window: version, engine status, the calibration
// buttons for the current input type, and the doors to the input and settings
// views. It shows the engine's state (EngineState) and the window's
// (SceneState); the root's properties below only name what the views read.
Rectangle {
    id: root

    // The design's faces. Where they are missing (Linux), the face metric-
    // compatible with Helvetica that the system installs takes their place, so
    // the texts keep the widths they were laid out for; it is named here, not
    // left to the font fallback, which would search the system's fonts for
    // every family and size.
    property string fontfamily: "Helvetica, Nimbus Sans"
    property string fontfamilyNeue: "Helvetica Neue, " + fontfamily
    readonly property bool isLoading: EngineState.loading
    readonly property bool isTouch: EngineState.touch
    readonly property bool buttonsDisabled: !isReady
    readonly property bool isGreaterEqualsWin8: SceneState.greaterEqualsWin8
    property bool aspectRatioWarningShown: false
    property string loadingText: qsTr("Loading...")
    readonly property string versionText: SceneState.versionText
    readonly property string statusText: EngineState.statusText
    readonly property bool isReady: EngineState.ready
    readonly property int status: EngineState.status
    readonly property bool isAutoStart: SceneState.autoStart
    readonly property bool isDisableCpuIdle: SceneState.disableCpuIdle
    readonly property bool isKeepACpuRunning: SceneState.keepACpuRunning
    readonly property bool pauseCalib: SceneState.calibrationPaused
    // Whether the window is on screen (not hidden, minimised or covered as
    // far as the display tells). Nothing turns while it is not.
    readonly property bool sceneShown: SceneState.sceneShown
    // Why the engine is down (given up, or its program could not be started),
    // and its last output lines.
    readonly property string engineFailure: SceneState.engineFailure
    readonly property string engineOutput: SceneState.engineOutput
    readonly property bool engineCannotStart: SceneState.engineCannotStart
    readonly property bool showsEngineFailure: engineFailure !== "" && (status === EngineStatus.GaveUp || engineCannotStart)
    // Whether the keyboard has been used in the scene: from then on the
    // focused control shows its ring.
    property bool focusRingShown: false
    // The desktop's text scaling (its font resolution over the usual 96 dpi),
    // in quarter steps and never below the design's size: the whole scene
    // grows with it, so its texts keep the room they were laid out for.
    readonly property real textScale: SceneState.textScale

    signal windowClosing

    // The first control of the main view takes the focus; a disabled one
    // gets it once it is enabled. (The buttons' loaders pass it on.)
    function focusFirstControl() {
        (isTouch ? calibrateTouchBtnLoader : autoBtnLoader).focus = true
    }

    // The status line as a screen reader says it: without the markup.
    function plainText(styled) {
        return styled.replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "")
    }

    function checkAspectRatio() {
        checkScreenAspectRatio(SceneState.screenWidth, SceneState.screenHeight)
    }

    // The check itself, for a screen of the given size in device-independent pixels.
    function checkScreenAspectRatio(screenWidth, screenHeight) {
        // Not while the engine is unsettled, busy or uncalibrated: the user
        // has other things to deal with first.
        if (!isGreaterEqualsWin8 || !isReady || status === EngineStatus.NotCalibrated)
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

    width: designArea.width * textScale
    height: designArea.height * textScale
    color: Colors.primary500

    Accessible.role: Accessible.Pane
    Accessible.name: "Toskal"

    Component.onCompleted: focusFirstControl()

    // The input type changes the calibration buttons: the focus stays on
    // the first of them.
    onIsTouchChanged: {
        if (autoBtnLoader.focus || manualBtnLoader.focus || calibrateTouchBtnLoader.focus)
            focusFirstControl()
    }

    // Keys that no control took. Escape leaves the input and settings views.
    Keys.onPressed: {
        focusRingShown = true
        if (event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier)) {
            mainwindow.openLogWindow()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape && !aspectRatioWarning.visible) {
            if (inputSelection.isShown) {
                inputSelection.hide()
                event.accepted = true
            } else if (settingsView.isShown) {
                settingsView.hide()
                event.accepted = true
            }
        }
    }

    // The engine's words and busy sign follow its status in EngineState;
    // here only the check that a settled engine asks for. The same status
    // again is no change.
    onStatusChanged: {
        if (status === EngineStatus.Ready)
            checkAspectRatio()
    }

    // The window asks for the check when the desktop's resolution changed.
    Connections {
        target: SceneState
        function onAspectRatioCheckRequested() {
            checkAspectRatio()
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

    Item {
        id: designArea
        width: 450
        height: 240
        scale: textScale
        transformOrigin: Item.TopLeft

        // Holds the keyboard focus for the views: when the focused control
        // becomes disabled, the focus stays here, and the scene's keys still work.
        FocusScope {
            id: keyHandler
            objectName: "keyHandler"
            anchors.fill: parent
            focus: true
            // Under the warning nothing can be reached, by pointer or keyboard.
            enabled: !aspectRatioWarning.visible

            Rectangle {
                id: mainView
                objectName: "mainView"

                property bool isShown: true

                function show() {
                    isShown = true
                    anchors.leftMargin = 0
                }

                function hide() {
                    isShown = false
                    anchors.leftMargin = -width
                }

                anchors.fill: parent
                color: "transparent"
                // Slid out of the window, it is out of the Tab chain and of
                // screen readers' sight.
                // (Its width grows as it slides: the margin widens the fill.)
                visible: isShown || anchors.leftMargin > -designArea.width

                Accessible.role: Accessible.Pane
                Accessible.name: qsTr("Status and calibration")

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
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Version %1").arg(versionText)
                    color: "white"
                    font.family: fontfamilyNeue
                    font.pixelSize: 12
                }

                // Made only when there is a failure to show: most runs never
                // need it, and its texts and monospace font cost start-up time.
                // Named by its file, so that even its type is loaded only then.
                Loader {
                    objectName: "engineFailureView"
                    anchors.fill: parent
                    active: showsEngineFailure
                    visible: active
                    source: "EngineFailureView.qml"
                    onLoaded: {
                        item.headline = Qt.binding(function () {
                            return engineCannotStart ? qsTr("The engine could not be started.") : statusText
                        })
                        item.explanation = Qt.binding(function () { return engineFailure })
                        item.output = Qt.binding(function () { return engineOutput })
                        item.restartRequested.connect(function () { mainwindow.restartEngine() })
                    }
                }

                Column {
                    anchors.centerIn: parent
                    spacing: 25
                    visible: !showsEngineFailure

                    Rectangle {
                        width: designArea.width
                        height: 35
                        color: "transparent"

                        Text {
                            objectName: "statusText"
                            anchors.centerIn: parent
                            visible: !isLoading
                            text: statusText
                            // A change of the name is announced by screen readers.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: plainText(statusText)
                            Accessible.description: qsTr("Engine status")
                            color: "white"
                            font.family: fontfamilyNeue
                            font.pixelSize: 20
                            lineHeight: 1.2
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.StyledText
                        }

                        LoadingIndicator {
                            objectName: "loadingIndicator"
                            shown: sceneShown
                        }
                    }

                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10

                        // Each made once its input type is shown, then kept: the
                        // other type's buttons would be laid out, hidden,
                        // before the first frame. A button has the focus
                        // inside its loader, the loader in the scene; the
                        // loader is disabled with its button, so that the
                        // focus then goes back to the scene's keys.
                        Loader {
                            id: autoBtnLoader
                            enabled: !buttonsDisabled
                            active: !isTouch || item !== null
                            visible: !isTouch
                            sourceComponent: CButton {
                                objectName: "autoBtn"
                                focus: true
                                btnText: qsTr("Auto Calibration")
                                icon: "\uf140"
                                description: qsTr("Calibrates the touch input automatically")
                                onSubmit: mainwindow.runCommand(Command.AutoCalibration)
                            }
                        }

                        Loader {
                            id: calibrateTouchBtnLoader
                            enabled: !buttonsDisabled
                            active: isTouch || item !== null
                            visible: isTouch
                            sourceComponent: CButton {
                                objectName: "calibrateTouchBtn"
                                focus: true
                                btnText: qsTr("Touch Calibration")
                                icon: "\uf25a"
                                description: qsTr("Starts the calibration: touch the points shown on the screen")
                                onSubmit: mainwindow.runCommand(Command.ManualCalibration)
                            }
                        }

                        Loader {
                            id: manualBtnLoader
                            enabled: !buttonsDisabled
                            active: !isTouch || item !== null
                            visible: !isTouch
                            sourceComponent: CButton {
                                objectName: "manualBtn"
                                focus: true
                                btnText: qsTr("Manual Calibration")
                                icon: "\uf05b"
                                description: qsTr("Starts the calibration: touch the points shown on the screen with the stylus")
                                onSubmit: mainwindow.runCommand(Command.ManualCalibration)
                            }
                        }
                    }

                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 20

                        // Made only where it can be shown, then kept: most
                        // systems never show it, and its text size would
                        // cost a font of its own before the first frame.
                        Loader {
                            property bool shown: !isTouch && operatingSystem === "win"

                            anchors.verticalCenter: parent.verticalCenter
                            active: shown || item !== null
                            visible: shown
                            sourceComponent: CSelectionButton {
                                objectName: "scanrailBtn"
                                text: qsTr("Scanrail Calibration")
                                showDirection: false
                                fontSize: 14
                                onClicked: mainwindow.runCommand(Command.ScanrailCalibration)
                            }
                        }

                        CSelectionButton {
                            id: inputBtn
                            objectName: "inputBtn"
                            anchors.verticalCenter: parent.verticalCenter
                            text: isTouch ? qsTr("Finger") : qsTr("Stylus")
                            description: qsTr("Input type; opens the choice between finger and stylus")
                            onClicked: {
                                mainView.hide()
                                inputSelection.show()
                            }
                        }

                        CSelectionButton {
                            id: settingsBtn
                            objectName: "settingsBtn"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\uf013 " + qsTr("Settings")
                            description: qsTr("Opens the settings")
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
                onClosed: inputBtn.forceActiveFocus()
            }

            SettingsView {
                id: settingsView
                objectName: "settingsView"
                onClosed: settingsBtn.forceActiveFocus()
            }
        }

        AspectRatioWarningView {
            id: aspectRatioWarning
            objectName: "aspectRatioWarning"
            anchors.fill: parent
            // Back to the views, on the control that had the focus before.
            onVisibleChanged: {
                if (!visible)
                    keyHandler.forceActiveFocus()
            }
        }
    }
}
