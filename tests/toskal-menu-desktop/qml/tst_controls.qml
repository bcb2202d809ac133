import QtQuick 2.5
import QtTest 1.2
import "qrc:/qml"

// The controls read a few names from the scene they live in; this item plays
// that scene.
Item {
    id: scope

    property bool buttonsDisabled: false
    property string fontfamily: "Helvetica, Nimbus Sans"
    property string fontfamilyNeue: "Helvetica Neue, " + fontfamily
    property bool isLoading: false
    property string loadingText: "Loading..."
    property bool boundToggle: false
    property bool focusRingShown: false

    width: 450
    height: 240

    FontLoader {
        id: fontAwesome
        source: "qrc:///fontawesome-webfont.ttf"
    }

    Component {
        id: cButton
        CButton {
            btnText: "Touch Calibration"
            icon: "\uf25a"
        }
    }

    Component {
        id: cSelectionButton
        CSelectionButton {
            text: "Stylus"
        }
    }

    Component {
        id: cRadioButton
        CRadioButton {
            text: "Finger"
            isToggled: scope.boundToggle
        }
    }

    Component {
        id: checkbox
        Checkbox {
            text: "Autostart"
            isToggled: scope.boundToggle
        }
    }

    Component {
        id: loadingRow
        Item {
            width: 300
            height: 35
            LoadingIndicator {
            }
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function cleanup() {
            scope.buttonsDisabled = false
            scope.isLoading = false
            scope.boundToggle = false
            scope.focusRingShown = false
            spy.clear()
            spy.target = null
        }

        function part(control, name) {
            var found = findChild(control, name)
            verify(found, name)
            return found
        }

        function test_buttons_data() {
            var rows = []
            var kinds = [{ kind: "CButton click", component: cButton, signal: "submit", key: 0, hover: "highlight", text: "" },
                         { kind: "CButton Return", component: cButton, signal: "submit", key: Qt.Key_Return, hover: "", text: "" },
                         { kind: "CButton Enter", component: cButton, signal: "submit", key: Qt.Key_Enter, hover: "", text: "" },
                         { kind: "CSelectionButton", component: cSelectionButton, signal: "clicked", key: 0, hover: "hoverPlate", text: "label" },
                         { kind: "CRadioButton", component: cRadioButton, signal: "clicked", key: 0, hover: "hoverPlate", text: "label" }]
            for (var i = 0; i < kinds.length; ++i) {
                for (var disabled = 0; disabled < 2; ++disabled) {
                    var row = Object.assign({}, kinds[i])
                    row.tag = row.kind + (disabled ? " disabled" : " enabled")
                    row.disabled = disabled === 1
                    rows.push(row)
                }
            }
            return rows
        }

        // A disabled control looks grey, shows no hover and emits nothing,
        // whether clicked or, for CButton, activated from the keyboard.
        function test_buttons(data) {
            scope.buttonsDisabled = data.disabled
            var control = createTemporaryObject(data.component, scope, { x: 20, y: 20 })
            verify(control)
            spy.target = control
            spy.signalName = data.signal

            if (data.key) {
                control.forceActiveFocus()
                keyClick(data.key)
            } else {
                mouseMove(control, control.width / 2, control.height / 2)
                tryCompare(part(control, data.hover), "visible", !data.disabled, 5000)
                mouseClick(control)
            }
            compare(spy.count, data.disabled ? 0 : 1)

            if (data.text !== "")
                verify(Qt.colorEqual(part(control, data.text).color, data.disabled ? "#aaa" : "#eee"))
            if (data.component === cButton) {
                verify(Qt.colorEqual(part(control, "face").color, data.disabled ? "#999999" : "#0077ca"))
                if (data.disabled)
                    compare(part(control, "contents").opacity, 0.5)
            }
        }

        // The face is sized to its contents once, and keeps its size when the
        // text changes later.
        function test_buttonSizedOnce() {
            var control = createTemporaryObject(cButton, scope)
            var contents = part(control, "contents")
            verify(contents.width > 40)
            compare(control.width, contents.width + 20)
            var width = control.width
            control.btnText = "Go"
            compare(control.width, width)
        }

        function test_selectionButtonShape_data() {
            return [
                { tag: "right arrow", showDirection: true, isLeft: false, extra: 5 },
                { tag: "left arrow", showDirection: true, isLeft: true, extra: 5 },
                { tag: "plate, no arrow", showDirection: false, isLeft: false, extra: 15 },
                { tag: "plate, no arrow, left", showDirection: false, isLeft: true, extra: 15 },
            ]
        }

        function test_selectionButtonShape(data) {
            var control = createTemporaryObject(cSelectionButton, scope,
                                                { showDirection: data.showDirection, isLeft: data.isLeft })
            compare(part(control, "leftArrow").visible, data.showDirection && data.isLeft)
            compare(part(control, "rightArrow").visible, data.showDirection && !data.isLeft)
            compare(part(control, "borderPlate").visible, !data.showDirection)
            var row = part(control, "row")
            verify(row.width > 0)
            compare(control.width, row.width + data.extra)
            compare(control.height, row.height + data.extra)
        }

        function test_checkbox_data() {
            return [
                { tag: "enabled", disabled: false, autoToggle: false },
                { tag: "scene buttons disabled", disabled: true, autoToggle: false },
                { tag: "auto toggle", disabled: false, autoToggle: true },
                { tag: "auto toggle, scene buttons disabled", disabled: true, autoToggle: true },
            ]
        }

        // The check box has no disabled state, and without autoToggle its mark
        // shows only what it is bound to.
        function test_checkbox(data) {
            scope.buttonsDisabled = data.disabled
            var control = createTemporaryObject(checkbox, scope, { autoToggle: data.autoToggle })
            var label = part(control, "label")
            compare(label.text, "\uf096  Autostart")
            spy.target = control
            spy.signalName = "submit"

            mouseClick(control)
            compare(spy.count, 1)
            compare(control.isToggled, data.autoToggle)
            compare(label.text, data.autoToggle ? "\uf046  Autostart" : "\uf096  Autostart")

            if (!data.autoToggle) {
                scope.boundToggle = true
                compare(label.text, "\uf046  Autostart")
            }
        }

        function test_radioButton_data() {
            return [
                { tag: "can toggle", canToggle: true },
                { tag: "cannot toggle", canToggle: false },
            ]
        }

        function test_radioButton(data) {
            var control = createTemporaryObject(cRadioButton, scope, { canToggle: data.canToggle })
            var mark = part(control, "mark")
            compare(mark.text, "\uf10c")
            verify(control.width > 0 && control.height > 0)
            spy.target = control
            spy.signalName = "clicked"

            mouseClick(control)
            compare(spy.count, 1)
            compare(control.isToggled, data.canToggle)
            compare(mark.text, data.canToggle ? "\uf192" : "\uf10c")

            if (!data.canToggle) {
                // The binding survived the click.
                scope.boundToggle = true
                compare(control.isToggled, true)
                scope.boundToggle = false
                compare(control.isToggled, false)
            }
        }

        function test_toolTip_data() {
            return [
                { tag: "with text", text: "Keeps CPU active", shows: true },
                { tag: "empty text", text: "", shows: false },
            ]
        }

        function test_toolTip(data) {
            var control = createTemporaryObject(checkbox, scope, { x: 100, y: 20, toolTipText: data.text })
            var box = part(control, "toolTipBox")
            compare(box.visible, false)
            mouseMove(control, control.width / 2, control.height / 2)
            tryCompare(part(control, "hoverPlate"), "visible", true, 5000)
            compare(box.visible, data.shows)
            if (data.shows)
                compare(box.y, control.height)
            mouseMove(scope, 5, scope.height - 5)
            tryCompare(part(control, "hoverPlate"), "visible", false, 5000)
            compare(box.visible, false)
        }

        // Fades in and out, and turns only while the scene is loading and
        // shown, in steps; a stopped spinner stays where it was. The spinner
        // is made as the sign begins to fade in.
        function test_loadingIndicator() {
            var container = createTemporaryObject(loadingRow, scope)
            var indicator = container.children[0]
            var spin = part(indicator, "spinAnimation")
            compare(indicator.opacity, 0)
            compare(spin.running, false)
            compare(findChild(indicator, "spinner"), null)

            scope.isLoading = true
            verify(indicator.opacity < 1)
            tryVerify(function () { return findChild(indicator, "spinner") !== null }, 5000)
            var spinner = part(indicator, "spinner")
            tryCompare(indicator, "opacity", 1, 5000)
            verify(spin.running)
            tryVerify(function () { return spinner.rotation > 10 }, 5000)

            // In steps of the icon's eight spokes, none while nothing shows.
            compare(spinner.rotation % 45, 0)
            indicator.shown = false
            compare(spin.running, false)
            var hiddenAt = spinner.rotation
            indicator.shown = true
            verify(spin.running)
            tryVerify(function () { return spinner.rotation > hiddenAt }, 5000)

            scope.isLoading = false
            compare(spin.running, false)
            var stoppedAt = spinner.rotation
            verify(stoppedAt > 0)
            tryCompare(indicator, "opacity", 0, 5000)
            compare(spinner.rotation, stoppedAt)
        }
    }
}
