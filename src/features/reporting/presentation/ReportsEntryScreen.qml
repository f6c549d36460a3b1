pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The screen behind "/reports": a progress indicator while it decides, then the native reports
// opened at the route's section, or the store cloud's dashboard.
Item {
    id: entry
    objectName: "reportsEntryScreen"
    required property ReportsEntryViewModel vm

    BusyIndicator {
        objectName: "reportsEntryDeciding"
        anchors.centerIn: parent
        visible: entry.vm.mode === "deciding"
        running: visible
    }
    Loader {
        id: nativeReports
        anchors.fill: parent
        visible: entry.vm.mode === "native"
        // The native reports once decided, with their view-model and section as they are then.
        function show() {
            if (entry.vm.mode === "native" && entry.vm.native !== null && !item)
                setSource("ReportsScreen.qml", { "vm": entry.vm.native, "initialSection": entry.vm.initialSection })
        }
        Component.onCompleted: show()
        Connections {
            target: entry.vm
            function onModeChanged() { nativeReports.show() }
        }
    }
    Loader {
        id: cloudReports
        anchors.fill: parent
        visible: entry.vm.mode === "cloud"
        function show() {
            if (entry.vm.mode === "cloud" && entry.vm.cloud !== null && !item)
                setSource("CloudReportsScreen.qml", { "vm": entry.vm.cloud })
        }
        Component.onCompleted: show()
        Connections {
            target: entry.vm
            function onModeChanged() { cloudReports.show() }
        }
    }
}
