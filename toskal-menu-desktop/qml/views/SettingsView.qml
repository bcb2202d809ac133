import QtQuick 2.5
import Toskal.Engine 1.0

// The user's own settings and the less frequent engine tools.
// Reads from the main scene's root: isAutoStart, isDisableCpuIdle,
// isKeepACpuRunning and isGreaterEqualsWin8; calls the context property
// "mainwindow" (its os() answers "mac", which hides the processor options).
SelectionView {
    title: qsTr("Settings")
    // Named by its file: the check box's and tool tip's types are loaded
    // only with it.
    contentSource: "SettingsChoices.qml"
}
