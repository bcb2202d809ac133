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
    // Named by its file: the radio button's type is loaded only with it.
    contentSource: "InputChoices.qml"
}
