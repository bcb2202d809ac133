import QtQuick 2.5
import Toskal.Engine 1.0

// Lets the user choose between finger and stylus input. Choosing sends the
// command even when that input is already selected, so the engine can be told
// again if it lost track.
// Reads from the main scene's root: buttonsDisabled and isTouch; the choice
// goes to EngineState and is sent through mainwindow.runCommand.
SelectionView {
    id: inputView

    title: qsTr("Select Input")
    content: Component {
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
    }
}
