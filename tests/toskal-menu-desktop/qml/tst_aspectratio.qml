import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.2
import Toskal.Engine 1.0

// The aspect-ratio check of the main scene and its two-page warning. The
// screen sizes are handed to the check directly, since the offscreen screen
// has one fixed size.
Item {
    id: host

    width: 450
    height: 240

    Loader {
        id: loader
        active: false
        source: "qrc:/qml/main.qml"
    }

    TestCase {
        name: "AspectRatio"
        when: windowShown

        property var scene: loader.item
        property var warning: loader.item ? findChild(loader.item, "aspectRatioWarning") : null

        function init() {
            sceneHost.resetState()
            loader.active = true
            verify(scene)
            verify(warning)
            mainwindow.clear()
            sceneHost.clearLog()
            // Settled: a status that is ready and does not run the check itself.
            EngineState.report(-2)
            SceneState.showGreaterEqualsWin8(true)
        }

        function cleanup() {
            loader.active = false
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

        function item(name) {
            var found = findChild(scene, name)
            verify(found, name)
            return found
        }

        function check(width, height) {
            scene.checkScreenAspectRatio(width, height)
        }

        function expectWarning(shown) {
            compare(warning.visible, shown)
            compare(scene.aspectRatioWarningShown, shown)
        }

        function test_ratio_data() {
            return [
                { tag: "1920x1080", width: 1920, height: 1080, warned: false },
                { tag: "1600x900", width: 1600, height: 900, warned: false },
                { tag: "1360x768", width: 1360, height: 768, warned: false },
                { tag: "1366x768", width: 1366, height: 768, warned: false },
                { tag: "1360x800 (exactly 1.7)", width: 1360, height: 800, warned: false },
                { tag: "1440x800 (exactly 1.8)", width: 1440, height: 800, warned: false },
                { tag: "1920x1200", width: 1920, height: 1200, warned: true },
                { tag: "1024x768", width: 1024, height: 768, warned: true },
                { tag: "2560x1080", width: 2560, height: 1080, warned: true },
            ]
        }

        // A ratio outside [1.7, 1.8] brings the warning up; one inside withdraws it.
        function test_ratio(data) {
            check(data.width, data.height)
            expectWarning(data.warned)

            check(1280, 1024)
            expectWarning(true)
            check(data.width, data.height)
            expectWarning(data.warned)
        }

        function test_logLines() {
            check(1024, 768)
            verify(sceneHost.logLines().indexOf("aspect ratio changed to: 1.3333333333333333 (1024x768)") >= 0)
            verify(sceneHost.logLines().indexOf(
                       "Ratio is not 16:9, it is 1.3333333333333333 show warning, if not done so already!") >= 0)
            sceneHost.clearLog()
            check(1920, 1080)
            compare(sceneHost.logCount("Ratio is not 16:9"), 0)
            compare(sceneHost.logCount("aspect ratio changed to: 1.7777777777777777 (1920x1080)"), 1)
        }

        function test_unsettled_data() {
            return [
                { tag: "not calibrated (-6)", status: -6 },
                { tag: "not connected (-1)", status: -1 },
                { tag: "problem (-10)", status: -10 },
                { tag: "restart needed (-12)", status: -12 },
                { tag: "nothing known (-99)", status: -99 },
                { tag: "busy", loading: true },
                { tag: "before Windows 8", notWin8: true },
            ]
        }

        function unsettle(data) {
            if (data.status !== undefined)
                EngineState.report(data.status)
            if (data.loading)
                EngineState.startLoading()
            if (data.notWin8)
                SceneState.showGreaterEqualsWin8(false)
        }

        // A new ready status ends the busy sign.
        function settle() {
            EngineState.report(-3)
            SceneState.showGreaterEqualsWin8(true)
        }

        // Unless the engine is settled on a new enough system, the check
        // neither shows nor withdraws the warning.
        function test_unsettled(data) {
            check(1024, 768)
            expectWarning(true)
            unsettle(data)
            check(1920, 1080)
            expectWarning(true)

            settle()
            check(1920, 1080)
            expectWarning(false)
            unsettle(data)
            check(1024, 768)
            expectWarning(false)
            compare(sceneHost.logCount("Ratio is not 16:9"), 1)
        }

        // Status 0 checks the screen the scene is on.
        function test_readyChecksTheScreen() {
            var ratio = Screen.width / Screen.height
            verify(Screen.width > 0 && Screen.height > 0)
            EngineState.report(0)
            compare(sceneHost.logCount("aspect ratio changed to: " + ratio + " (" + Screen.width + "x" + Screen.height + ")"), 1)
            expectWarning(ratio < 1.7 || ratio > 1.8)
        }

        // The window asks for the check when the desktop changed: the scene
        // checks the screen it is on, each time it is asked.
        function test_windowAsksForTheCheck() {
            var ratio = Screen.width / Screen.height
            var line = "aspect ratio changed to: " + ratio + " (" + Screen.width + "x" + Screen.height + ")"
            SceneState.checkAspectRatio()
            compare(sceneHost.logCount(line), 1)
            SceneState.checkAspectRatio()
            compare(sceneHost.logCount(line), 2)
            expectWarning(ratio < 1.7 || ratio > 1.8)
        }

        // After "Ignore" the warning stays away for this non-widescreen
        // episode; a widescreen ratio starts a new one.
        function test_ignore() {
            check(1024, 768)
            click(item("ignoreBtn"))
            compare(warning.visible, false)
            compare(scene.aspectRatioWarningShown, true)

            check(1920, 1200)
            compare(warning.visible, false)
            check(1920, 1080)
            expectWarning(false)
            check(2560, 1080)
            expectWarning(true)
        }

        // The warning comes back on the page it was closed from.
        function test_pages() {
            check(1024, 768)
            compare(item("firstPage").visible, true)
            compare(item("secondPage").visible, false)

            click(item("graphicsSettingsBtn"))
            compare(item("firstPage").visible, false)
            compare(item("secondPage").visible, true)
            click(item("closeBtn"))
            compare(warning.visible, false)

            check(1920, 1080)
            check(1024, 768)
            compare(warning.visible, true)
            compare(item("secondPage").visible, true)
            click(item("goBackBtn"))
            compare(item("firstPage").visible, true)
            compare(item("secondPage").visible, false)
        }

        function test_correctOffset() {
            check(1024, 768)
            click(item("warningOffsetBtn"))
            compare(mainwindow.calls, ["OffsetCorrection"])
            compare(warning.visible, false)
            compare(scene.aspectRatioWarningShown, true)
        }

        // Nothing under the warning can be used while it is up.
        function test_takesEveryClick() {
            var button = item("calibrateTouchBtn")
            check(1024, 768)
            settleLayout(button)
            var centre = button.mapToItem(scene, button.width / 2, button.height / 2)
            mouseClick(scene, centre.x, centre.y)
            compare(mainwindow.calls, [])

            click(item("ignoreBtn"))
            mouseClick(scene, centre.x, centre.y)
            compare(mainwindow.calls, ["ManualCalibration"])
        }
    }
}
