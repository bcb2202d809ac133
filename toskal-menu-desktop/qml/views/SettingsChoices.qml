import QtQuick 2.5
import Toskal.Engine 1.0

// The controls of the settings view (SettingsView.qml), in a file of their
// own so that the check box's and tool tip's types are loaded only when the
// view is first shown. Reads from the main scene's root: isAutoStart,
// isDisableCpuIdle, isKeepACpuRunning and isGreaterEqualsWin8.
Column {
    spacing: 20

    Checkbox {
        objectName: "autostartCheckbox"
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Autostart")
        isToggled: isAutoStart
        onSubmit: mainwindow.toggleAutoStart()
    }

    Row {
        objectName: "processorOptions"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        visible: mainwindow.os() !== "mac"

        Checkbox {
            objectName: "disableCpuIdleCheckbox"
            text: qsTr("Disable CPU Idle")
            toolTipText: qsTr("Disables CPU idle state")
            isToggled: isDisableCpuIdle
            onSubmit: mainwindow.toggleProcessorIdleMode()
        }

        Checkbox {
            objectName: "stressModeCheckbox"
            text: qsTr("Stress Mode")
            toolTipText: qsTr("Keeps CPU active")
            isToggled: isKeepACpuRunning
            onSubmit: mainwindow.toggleKeepACpuAwake()
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20

        CSelectionButton {
            objectName: "sensorViewerBtn"
            text: qsTr("Sensor Viewer")
            showDirection: false
            fontSize: 14
            onClicked: mainwindow.runCommand(Command.SensorViewer)
        }

        CSelectionButton {
            objectName: "correctOffsetBtn"
            text: qsTr("Correct Offset")
            showDirection: false
            fontSize: 14
            visible: isGreaterEqualsWin8
            onClicked: mainwindow.runCommand(Command.OffsetCorrection)
        }
    }
}
