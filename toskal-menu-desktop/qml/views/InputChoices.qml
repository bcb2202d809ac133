import QtQuick 2.5
import Toskal.Engine 1.0

// The choices of the input view (InputSelection.qml), in a file of their own
// so that their controls' types are loaded only when the view is first shown.
// Reads from the main scene's root: buttonsDisabled and isTouch; hides the
// view, inputView, after a choice.
Column {
    spacing: 10

    CRadioButton {
        id: fingerRadio
        objectName: "fingerRadio"
        KeyNavigation.down: stylusRadio
        KeyNavigation.right: stylusRadio
        text: qsTr("Finger")
        canToggle: false
        isDisabled: buttonsDisabled
        isToggled: isTouch
        onClicked: {
            EngineState.touch = true
            mainwindow.runCommand(Command.FingerInput)
            inputView.hide()
        }
    }

    CRadioButton {
        id: stylusRadio
        objectName: "stylusRadio"
        KeyNavigation.up: fingerRadio
        KeyNavigation.left: fingerRadio
        text: qsTr("Stylus")
        canToggle: false
        isDisabled: buttonsDisabled
        isToggled: !isTouch
        onClicked: {
            EngineState.touch = false
            mainwindow.runCommand(Command.StylusInput)
            inputView.hide()
        }
    }
}
