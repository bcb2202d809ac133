import QtQuick 2.5
import "colors.js" as Colors

// Covers the whole window when the screen is not set to a widescreen ratio.
// Two pages: the warning with its choices, and how to change the graphics
// settings. Showing and hiding keep the page, so the warning comes back on the
// page the user left it.
// Reads no property of the main scene's root; calls the context property
// "mainwindow".
Rectangle {
    id: warning

    function show() {
        pages.active = true
        visible = true
        pages.item.focusPage()
    }

    function hide() {
        visible = false
    }

    color: Colors.primary500
    visible: false

    Accessible.role: Accessible.Dialog
    Accessible.name: qsTr("Screen resolution")

    // Escape does what "Ignore" and "Close this dialog" do.
    Keys.onEscapePressed: hide()

    // Takes every click, so nothing below can be used while the warning is up.
    MouseArea {
        anchors.fill: parent
    }

    // The pages are built when the warning is first shown: most screens
    // never need it.
    Loader {
        id: pages
        anchors.fill: parent
        active: false

        // Named by its file: most runs never read it.
        source: "AspectRatioWarningPages.qml"
    }
}
