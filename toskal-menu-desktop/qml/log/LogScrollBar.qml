import QtQuick 2.5

// A thin scroll bar along one edge of a LogView: its handle shows which part
// of the text is in view and can be dragged; a click beside the handle
// scrolls a page towards the click.
// Reads no property of the main scene's root: it lives in the log window.
Item {
    id: bar

    property Item view
    property bool vertical: true

    readonly property real viewSize: view ? (vertical ? view.height : view.width) : 0
    readonly property real contentSize: view ? (vertical ? view.contentHeight : view.contentWidth) : 0
    readonly property real position: view ? (vertical ? view.contentY : view.contentX) : 0
    readonly property real range: Math.max(0, contentSize - viewSize)
    readonly property real length: vertical ? height : width
    readonly property real handleLength: range > 0 ? Math.max(20, length * viewSize / contentSize) : length
    readonly property real handleOffset: range > 0 ? (length - handleLength) * position / range : 0

    function scrollTo(value) {
        if (vertical)
            view.contentY = value
        else
            view.contentX = value
    }

    visible: range > 0

    Rectangle {
        x: bar.vertical ? 2 : bar.handleOffset
        y: bar.vertical ? bar.handleOffset : 2
        width: bar.vertical ? bar.width - 4 : bar.handleLength
        height: bar.vertical ? bar.handleLength : bar.height - 4
        radius: 3
        color: dragArea.pressed || dragArea.containsMouse ? "#a0000000" : "#60000000"
    }

    MouseArea {
        id: dragArea

        // Where along the handle it was taken; below 0 when the click was
        // beside it.
        property real grabbedAt: -1

        function along(mouse) {
            return bar.vertical ? mouse.y : mouse.x
        }

        anchors.fill: parent
        hoverEnabled: true
        onPressed: {
            var at = along(mouse)
            if (at >= bar.handleOffset && at <= bar.handleOffset + bar.handleLength) {
                grabbedAt = at - bar.handleOffset
            } else {
                grabbedAt = -1
                bar.scrollTo(bar.position + (at < bar.handleOffset ? -bar.viewSize : bar.viewSize))
            }
        }
        onPositionChanged: {
            var track = bar.length - bar.handleLength
            if (pressed && grabbedAt >= 0 && track > 0)
                bar.scrollTo((along(mouse) - grabbedAt) / track * bar.range)
        }
    }
}
