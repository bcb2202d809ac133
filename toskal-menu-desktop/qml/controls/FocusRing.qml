import QtQuick 2.5

// The keyboard focus of its parent control: a light rounded outline just
// outside it. Shown only once the person uses the keyboard in the scene, so
// pointer use keeps the plain look.
// Reads from the main scene's root: focusRingShown.
Rectangle {
    property Item control: parent
    // The item whose focus it shows, where that is not the outlined one.
    property Item focusItem: control
    property int gap: 3

    anchors.fill: control
    anchors.margins: -gap
    radius: 3 + gap
    color: "transparent"
    border.color: "white"
    border.width: 2
    visible: focusItem.activeFocus && focusRingShown
    Accessible.ignored: true
}
