import QtQuick 2.5
import QtTest 1.2
import Toskal.Engine 1.0

// The real main scene from the resource bundle, with recording stand-ins for
// "mainwindow" and "sdk".
Item {
    width: 450
    height: 240

    Loader {
        id: loader
        focus: true
        active: false
        source: "qrc:/qml/main.qml"
    }

    SignalSpy {
        id: marginSpy
        signalName: "rightMarginChanged"
    }

    TestCase {
        name: "MainScene"
        when: windowShown

        property var scene: loader.item

        function init() {
            sceneHost.resetState()
            mainwindow.osName = "mac"
            sceneHost.setOperatingSystem("mac")
            loader.active = true
            verify(scene)
            mainwindow.clear()
            sdk.clear()
            sceneHost.clearLog()
        }

        function cleanup() {
            loader.active = false
            marginSpy.clear()
            marginSpy.target = null
        }

        function reload() {
            loader.active = false
            loader.active = true
            verify(scene)
        }

        // Waits until the layouts that place the item have been updated.
        function settleLayout(target) {
            for (var ancestor = target; ancestor; ancestor = ancestor.parent)
                waitForItemPolished(ancestor, 5000)
        }

        function click(target) {
            settleLayout(target)
            mouseClick(target)
        }

        function item(name, parent) {
            var found = findChild(parent || scene, name)
            verify(found, name)
            return found
        }

        function open(openerName, viewName) {
            click(item(openerName))
            var view = item(viewName)
            tryCompare(view.anchors, "rightMargin", 0, 5000)
            tryCompare(item("mainView").anchors, "leftMargin", -scene.width, 5000)
            return view
        }

        function expectClosed(view) {
            tryCompare(view.anchors, "rightMargin", -view.width, 5000)
            tryCompare(item("mainView").anchors, "leftMargin", 0, 5000)
        }

        function test_startsUnready() {
            compare(scene.status, -99)
            compare(item("statusText").text, "Starting up...")
            compare(item("statusText").visible, true)
            compare(scene.buttonsDisabled, true)
            compare(item("calibrateTouchBtn").isDisabled, true)
            compare(item("inputBtn").isDisabled, true)
            click(item("calibrateTouchBtn"))
            click(item("settingsBtn"))
            compare(mainwindow.calls, [])
            compare(item("mainView").anchors.leftMargin, 0)
        }

        function test_status_data() {
            var kept = "Light disturbance detected."
            return [
                { tag: "0", status: 0, text: "Started and ready", loading: false, ready: true },
                { tag: "-1", status: -1, text: "Not connected to Toskal.<br>Please connect the USB cable.", loading: false, ready: false },
                { tag: "-2", status: -2, text: "Light disturbance detected.", loading: false, ready: true },
                { tag: "-3", status: -3, text: "Calibration aborted.", loading: false, ready: true },
                { tag: "-4", status: -4, text: "Calibration failed, please try again.", loading: false, ready: true },
                { tag: "-6", status: -6, text: "Started, Toskal not calibrated.", loading: false, ready: true },
                { tag: "-10", status: -10, text: "A problem occured, please wait...", loading: false, ready: false },
                { tag: "-11", status: -11, text: kept, loading: true, ready: false },
                { tag: "-12", status: -12, text: "A problem occured, please restart Toskal.", loading: false, ready: false },
                { tag: "-13", status: -13, text: "Last action failed please try again.", loading: false, ready: true },
                { tag: "1", status: 1, text: "Starting up...", loading: true, ready: false },
                { tag: "-5", status: -5, text: kept, loading: false, ready: true },
                { tag: "-14", status: -14, text: kept, loading: false, ready: true },
                { tag: "42", status: 42, text: kept, loading: false, ready: true },
                { tag: "-99", status: -99, text: kept, loading: false, ready: false },
            ]
        }

        // Every code clears the busy sign left by a command, except -11; the
        // buttons follow readiness. Driven as the application drives it: the
        // engine's state alone.
        function test_status(data) {
            EngineState.report(-2)
            EngineState.report(7)
            EngineState.startLoading()

            EngineState.report(data.status)
            compare(scene.statusText, data.text)
            compare(scene.isLoading, data.loading)
            compare(item("statusText").text, data.text)
            compare(item("statusText").visible, !data.loading)
            tryCompare(item("loadingIndicator"), "opacity", data.loading ? 1 : 0, 5000)
            compare(scene.buttonsDisabled, !data.ready)

            click(item("calibrateTouchBtn"))
            compare(mainwindow.calls, data.ready ? ["ManualCalibration"] : [])
        }

        function test_engineFailure_data() {
            return [
                { tag: "given up", status: -12, cannotStart: false, headline: "A problem occured, please restart Toskal." },
                { tag: "cannot start", status: 1, cannotStart: true, headline: "The engine could not be started." },
            ]
        }

        // Given up or not startable: why, the last lines (the newest in
        // sight), and a button that restarts; the buttons make way. The same
        // codes without an explanation keep the plain scene.
        function test_engineFailure(data) {
            EngineState.report(data.status)
            SceneState.showEngineFailure(data.cannotStart, "", "")
            compare(item("engineFailureView").visible, false)
            compare(item("calibrateTouchBtn").visible, true)

            var lines = []
            for (var i = 1; i <= 50; ++i)
                lines.push("engine line " + i + " <b>not bold</b>")
            SceneState.showEngineFailure(data.cannotStart, "The engine ended 7 times: 7× exit code 1.",
                                         lines.join("\n"))
            compare(item("engineFailureView").visible, true)
            compare(item("calibrateTouchBtn").visible, false)
            compare(item("failureHeadline").text, data.headline)
            compare(item("failureExplanation").text, "The engine ended 7 times: 7× exit code 1.")
            compare(item("engineOutput").text, lines.join("\n"))
            var flick = item("engineOutputFlick")
            verify(flick.contentHeight > flick.height)
            tryCompare(flick, "contentY", flick.contentHeight - flick.height, 5000)

            // Selectable and copyable as text.
            item("engineOutput").selectAll()
            compare(item("engineOutput").selectedText, lines.join("\n"))

            // Fits the window.
            var button = item("restartEngineBtn")
            var bottom = button.mapToItem(scene, 0, button.height).y
            verify(bottom <= scene.height, bottom)
            click(button)
            compare(mainwindow.calls, ["restartEngine"])

            SceneState.showEngineFailure(data.cannotStart, "", lines.join("\n"))
            compare(item("engineFailureView").visible, false)
        }

        // What the scene shows of the engine and the window comes from the two
        // state objects alone: none of its root's properties for them can be
        // written from outside, by name or otherwise.
        function test_stateIsNotWritableFromOutside_data() {
            return [
                { tag: "status", value: 0 },
                { tag: "statusText", value: "Written" },
                { tag: "isReady", value: true },
                { tag: "isLoading", value: true },
                { tag: "isTouch", value: false },
                { tag: "buttonsDisabled", value: false },
                { tag: "versionText", value: "9.9" },
                { tag: "isAutoStart", value: false },
                { tag: "isDisableCpuIdle", value: true },
                { tag: "isKeepACpuRunning", value: true },
                { tag: "isGreaterEqualsWin8", value: true },
                { tag: "pauseCalib", value: true },
                { tag: "sceneShown", value: false },
                { tag: "engineFailure", value: "Written" },
                { tag: "engineOutput", value: "Written" },
                { tag: "engineCannotStart", value: true },
            ]
        }

        function test_stateIsNotWritableFromOutside(data) {
            var before = scene[data.tag]
            var refused = false
            try {
                scene[data.tag] = data.value
            } catch (error) {
                refused = true
            }
            verify(refused, data.tag)
            compare(scene[data.tag], before)
        }

        // Only a change of status runs the handler: a repeated 0 neither checks
        // the screen again nor ends a busy sign the controller turned on.
        function test_sameStatusTwice() {
            SceneState.showGreaterEqualsWin8(true)
            EngineState.report(0)
            compare(sceneHost.logCount("aspect ratio changed to: "), 1)
            EngineState.startLoading()
            EngineState.report(0)
            compare(sceneHost.logCount("aspect ratio changed to: "), 1)
            compare(scene.isLoading, true)
            compare(scene.buttonsDisabled, true)
        }

        function test_buttonsByInputType_data() {
            return [
                { tag: "finger, mac", touch: true, os: "mac", visible: ["calibrateTouchBtn"],
                  calls: ["ManualCalibration"], input: "Finger" },
                { tag: "stylus, mac", touch: false, os: "mac", visible: ["autoBtn", "manualBtn"],
                  calls: ["AutoCalibration", "ManualCalibration"], input: "Stylus" },
                { tag: "finger, win", touch: true, os: "win", visible: ["calibrateTouchBtn"],
                  calls: ["ManualCalibration"], input: "Finger" },
                { tag: "stylus, win", touch: false, os: "win", visible: ["autoBtn", "manualBtn", "scanrailBtn"],
                  calls: ["AutoCalibration", "ManualCalibration", "ScanrailCalibration"], input: "Stylus" },
            ]
        }

        function test_buttonsByInputType(data) {
            sceneHost.setOperatingSystem(data.os)
            EngineState.touch = data.touch
            EngineState.report(0)
            var names = ["autoBtn", "calibrateTouchBtn", "manualBtn", "scanrailBtn"]
            for (var i = 0; i < names.length; ++i) {
                // A button that cannot be shown here may not have been made.
                var button = findChild(scene, names[i])
                var shown = data.visible.indexOf(names[i]) >= 0
                compare(button !== null && button.visible, shown, names[i])
                if (shown)
                    click(button)
            }
            compare(mainwindow.calls, data.calls)
            compare(item("label", item("inputBtn")).text, data.input)
        }

        function test_viewsSlide_data() {
            return [
                { tag: "input selection", opener: "inputBtn", view: "inputSelection" },
                { tag: "settings", opener: "settingsBtn", view: "settingsView" },
            ]
        }

        // A view slides in from the right while the main view moves out to the
        // left, and the back button reverses both.
        function test_viewsSlide(data) {
            EngineState.report(0)
            var view = item(data.view)
            var mainView = item("mainView")
            compare(view.anchors.rightMargin, -scene.width)
            compare(view.x, scene.width)

            click(item(data.opener))
            verify(view.anchors.rightMargin < 0)
            tryCompare(view.anchors, "rightMargin", 0, 5000)
            tryCompare(mainView.anchors, "leftMargin", -scene.width, 5000)
            compare(view.x, 0)
            var version = item("versionText")
            compare(version.mapToItem(scene, version.width + 10, 0).x, scene.width)

            click(item("backBtn", view))
            expectClosed(view)
            compare(view.x, scene.width)
        }

        function test_chooseInput_data() {
            return [
                { tag: "finger again", touch: true, radio: "fingerRadio", code: 10, touchAfter: true },
                { tag: "finger to stylus", touch: true, radio: "stylusRadio", code: 9, touchAfter: false },
                { tag: "stylus again", touch: false, radio: "stylusRadio", code: 9, touchAfter: false },
                { tag: "stylus to finger", touch: false, radio: "fingerRadio", code: 10, touchAfter: true },
            ]
        }

        // Choosing sends the command and closes the view, even when the choice
        // was already selected.
        function test_chooseInput(data) {
            EngineState.touch = data.touch
            EngineState.report(0)
            var view = open("inputBtn", "inputSelection")
            var finger = item("fingerRadio", view)
            var stylus = item("stylusRadio", view)
            compare(finger.isToggled, data.touch)
            compare(stylus.isToggled, !data.touch)

            click(item(data.radio, view))
            compare(mainwindow.codes, [data.code])
            compare(scene.isTouch, data.touchAfter)
            expectClosed(view)
            compare(finger.isToggled, data.touchAfter)
            compare(stylus.isToggled, !data.touchAfter)
            compare(item("label", item("inputBtn")).text, data.touchAfter ? "Finger" : "Stylus")
        }

        // Disabled buttons close the settings view; the input view stays open,
        // greyed out, and its back button does nothing until the engine is back.
        function test_viewsWhenButtonsTurnDisabled() {
            EngineState.report(0)
            var settings = open("settingsBtn", "settingsView")
            EngineState.report(-1)
            expectClosed(settings)

            EngineState.report(0)
            var input = open("inputBtn", "inputSelection")
            marginSpy.target = input.anchors
            EngineState.report(-10)
            tryCompare(item("mainView").anchors, "leftMargin", 0, 5000)
            click(item("backBtn", input))
            click(item("fingerRadio", input))
            compare(marginSpy.count, 0)
            compare(input.anchors.rightMargin, 0)
            compare(mainwindow.codes, [])
            verify(Qt.colorEqual(item("label", item("fingerRadio", input)).color, "#aaa"))

            EngineState.report(0)
            click(item("backBtn", input))
            expectClosed(input)
        }

        function test_settings_data() {
            return [
                { tag: "mac", os: "mac", win8: false,
                  calls: ["toggleAutoStart", "SensorViewer"] },
                { tag: "win, Windows 8", os: "win", win8: true,
                  calls: ["toggleAutoStart", "toggleProcessorIdleMode", "toggleKeepACpuAwake", "SensorViewer", "OffsetCorrection"] },
            ]
        }

        function test_settings(data) {
            mainwindow.osName = data.os
            reload()
            SceneState.showAutoStart(false)
            SceneState.showProcessorMode(true, false)
            // Ready before Windows 8 is known, so the screen check stays out of the way.
            EngineState.report(0)
            SceneState.showGreaterEqualsWin8(data.win8)
            var view = open("settingsBtn", "settingsView")

            compare(item("processorOptions", view).visible, data.os !== "mac")
            compare(item("correctOffsetBtn", view).visible, data.win8)
            compare(item("autostartCheckbox", view).isToggled, false)
            compare(item("disableCpuIdleCheckbox", view).isToggled, true)
            compare(item("stressModeCheckbox", view).isToggled, false)

            var names = ["autostartCheckbox", "disableCpuIdleCheckbox", "stressModeCheckbox", "sensorViewerBtn", "correctOffsetBtn"]
            for (var i = 0; i < names.length; ++i) {
                var control = item(names[i], view)
                if (control.visible)
                    click(control)
            }
            compare(mainwindow.calls, data.calls)
            SceneState.showAutoStart(true)
            compare(item("autostartCheckbox", view).isToggled, true)
        }

        function test_controlF_data() {
            return [
                { tag: "main view", opener: "" },
                { tag: "input selection", opener: "inputBtn", view: "inputSelection" },
                { tag: "settings", opener: "settingsBtn", view: "settingsView" },
            ]
        }

        function test_controlF(data) {
            EngineState.report(0)
            if (data.opener !== "")
                open(data.opener, data.view)
            keyClick(Qt.Key_F)
            compare(mainwindow.calls, [])
            keyClick(Qt.Key_F, Qt.ControlModifier)
            compare(mainwindow.calls, ["openLogWindow"])
        }
    }
}
