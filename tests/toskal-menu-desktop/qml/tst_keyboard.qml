import QtQuick 2.5
import QtTest 1.2
import Toskal.Engine 1.0
import QtQuick.Window 2.2

// The real main scene driven by keys alone: the focus order of each view,
// pressing, the input choice by arrows, Escape, the focus ring, and what
// screen readers are told about each control.
Item {
    width: 450
    height: 240

    Loader {
        id: loader
        focus: true
        active: false
        source: "qrc:/qml/main.qml"
    }

    TestCase {
        name: "Keyboard"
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
        }

        function cleanup() {
            loader.active = false
        }

        function item(name) {
            var found = findChild(scene, name)
            verify(found, name)
            return found
        }

        // The objectName of the control that has the keyboard focus.
        function focused() {
            var it = scene.Window.activeFocusItem
            return it ? it.objectName : ""
        }

        function ready(touch) {
            EngineState.touch = touch
            EngineState.report(0)
            waitForRendering(scene)
        }

        function openWithKeys(opener, view) {
            while (focused() !== opener)
                keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            tryCompare(item(view).anchors, "rightMargin", 0, 5000)
        }

        function test_startsOnFirstControl_data() {
            return [
                { tag: "finger", touch: true, first: "calibrateTouchBtn" },
                { tag: "stylus", touch: false, first: "autoBtn" },
            ]
        }

        // While the engine starts nothing can be pressed and nothing holds the
        // focus; once it is ready, the first control has it.
        function test_startsOnFirstControl(data) {
            EngineState.touch = data.touch
            compare(focused(), "keyHandler")
            keyClick(Qt.Key_Tab)
            compare(focused(), "keyHandler")
            keyClick(Qt.Key_Space)
            compare(mainwindow.calls, [])
            ready(data.touch)
            tryVerify(function() { return focused() === data.first }, 5000)
        }

        function test_tabOrder_data() {
            return [
                { tag: "main, finger", touch: true, opener: "", view: "",
                  order: ["calibrateTouchBtn", "inputBtn", "settingsBtn"] },
                { tag: "main, stylus", touch: false, opener: "", view: "",
                  order: ["autoBtn", "manualBtn", "inputBtn", "settingsBtn"] },
                { tag: "input, finger", touch: true, opener: "inputBtn", view: "inputSelection",
                  order: ["fingerRadio", "stylusRadio", "backBtn"] },
                { tag: "input, stylus", touch: false, opener: "inputBtn", view: "inputSelection",
                  order: ["stylusRadio", "backBtn", "fingerRadio"] },
                { tag: "settings", touch: true, opener: "settingsBtn", view: "settingsView",
                  order: ["autostartCheckbox", "sensorViewerBtn", "backBtn"] },
            ]
        }

        // Tab walks the controls of the shown view in reading order and comes
        // round again; Shift+Tab walks back. A view opens on its first control,
        // or on the chosen one of a group.
        function test_tabOrder(data) {
            ready(data.touch)
            if (data.view !== "")
                openWithKeys(data.opener, data.view)
            var order = data.order
            compare(focused(), order[0])
            for (var i = 1; i <= order.length; ++i) {
                keyClick(Qt.Key_Tab)
                compare(focused(), order[i % order.length], "Tab " + i)
            }
            for (var j = order.length - 1; j >= 0; --j) {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                compare(focused(), order[j], "Shift+Tab to " + order[j])
            }
        }

        function test_pressKeys_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
            ]
        }

        function test_pressKeys(data) {
            ready(true)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focused(), "calibrateTouchBtn")
            keyClick(data.key)
            compare(mainwindow.calls, ["ManualCalibration"])

            // The settings' check box toggles by the same keys.
            openWithKeys("settingsBtn", "settingsView")
            compare(focused(), "autostartCheckbox")
            keyClick(data.key)
            compare(mainwindow.calls, ["ManualCalibration", "toggleAutoStart"])
        }

        // Arrows move between the two choices without choosing; Space chooses,
        // which closes the view and gives the focus back to its opener.
        function test_inputChoiceByArrows() {
            ready(true)
            openWithKeys("inputBtn", "inputSelection")
            compare(focused(), "fingerRadio")
            keyClick(Qt.Key_Down)
            compare(focused(), "stylusRadio")
            compare(mainwindow.codes, [])
            keyClick(Qt.Key_Up)
            compare(focused(), "fingerRadio")
            keyClick(Qt.Key_Right)
            compare(focused(), "stylusRadio")
            keyClick(Qt.Key_Space)
            compare(mainwindow.codes, [9])
            compare(scene.isTouch, false)
            tryCompare(item("inputSelection").anchors, "rightMargin", -scene.width, 5000)
            compare(focused(), "inputBtn")
        }

        function test_escape_data() {
            return [
                { tag: "input", opener: "inputBtn", view: "inputSelection" },
                { tag: "settings", opener: "settingsBtn", view: "settingsView" },
            ]
        }

        // Escape and the back button leave a view; the opener has the focus again.
        function test_escape(data) {
            ready(true)
            openWithKeys(data.opener, data.view)
            keyClick(Qt.Key_Escape)
            tryCompare(item(data.view).anchors, "rightMargin", -scene.width, 5000)
            tryCompare(item("mainView").anchors, "leftMargin", 0, 5000)
            compare(focused(), data.opener)
            compare(item(data.view).visible, false)

            openWithKeys(data.opener, data.view)
            while (focused() !== "backBtn")
                keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
            tryCompare(item("mainView").anchors, "leftMargin", 0, 5000)
            compare(focused(), data.opener)
            compare(mainwindow.calls, [])
        }

        // Ctrl+F opens the log window wherever the focus is, also while the
        // focused control is disabled.
        function test_controlFWithFocusedControl() {
            ready(true)
            compare(focused(), "calibrateTouchBtn")
            keyClick(Qt.Key_F, Qt.ControlModifier)
            compare(mainwindow.calls, ["openLogWindow"])
            EngineState.report(-1)
            compare(focused(), "keyHandler")
            keyClick(Qt.Key_F, Qt.ControlModifier)
            compare(mainwindow.calls, ["openLogWindow", "openLogWindow"])
            EngineState.report(0)
            compare(focused(), "calibrateTouchBtn")
        }

        // The ring stays hidden for pointer use and shows once a key is used.
        function test_focusRing() {
            ready(true)
            var button = item("calibrateTouchBtn")
            var ring = findChild(button, "focusRing")
            verify(ring)
            compare(button.activeFocus, true)
            compare(ring.visible, false)
            keyClick(Qt.Key_Tab)
            var next = findChild(item("inputBtn"), "focusRing")
            compare(next.visible, true)
            compare(ring.visible, false)
            verify(next.width > item("inputBtn").width)
        }

        // The warning keeps the focus to itself: Tab stays on its buttons, and
        // Escape closes it, giving the focus back to the view.
        function test_warningKeys() {
            SceneState.showGreaterEqualsWin8(true)
            ready(true)
            scene.checkScreenAspectRatio(1024, 768)
            var warning = item("aspectRatioWarning")
            compare(warning.visible, true)
            compare(focused(), "ignoreBtn")
            var seen = []
            for (var i = 0; i < 4; ++i) {
                keyClick(Qt.Key_Tab)
                seen.push(focused())
            }
            compare(seen, ["warningOffsetBtn", "graphicsSettingsBtn", "ignoreBtn", "warningOffsetBtn"])
            keyClick(Qt.Key_Escape)
            compare(warning.visible, false)
            compare(focused(), "calibrateTouchBtn")
            compare(mainwindow.calls, [])
        }

        function test_accessible_data() {
            return [
                { tag: "touch calibration", name: "calibrateTouchBtn", role: Accessible.Button, text: "Touch Calibration" },
                { tag: "input", name: "inputBtn", role: Accessible.Button, text: "Finger" },
                { tag: "settings", name: "settingsBtn", role: Accessible.Button, text: "Settings" },
                { tag: "status", name: "statusText", role: Accessible.StaticText, text: "Not connected to Toskal. Please connect the USB cable." },
                { tag: "busy", name: "loadingIndicator", role: Accessible.ProgressBar, text: "Loading..." },
            ]
        }

        // What screen readers are told: plain names, without icon glyphs or
        // markup.
        function test_accessible(data) {
            EngineState.report(-1)
            var target = item(data.name)
            compare(target.Accessible.role, data.role)
            compare(target.Accessible.name, data.text)
        }
    }
}
