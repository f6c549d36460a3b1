import QtQuick
import Glimmerpad

// Per bookable resource: its capacity, the minutes and bookings of the range and its utilisation.
Column {
    id: section
    required property ResourceSectionModel vm
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(16)

    ReportSectionHeader {
        objectName: "resourceHeader"
        title: Loc.tr3("Resource Utilization", "資源使用率", "资源使用率")
        icon: "bar-chart"
        canPrint: section.vm.hasValue
        canExport: section.vm.hasValue
        onPrint: section.vm.print()
        onExportCsv: section.vm.exportCsv()
    }
    ReportSectionStates {
        figures: section.vm
        ResourceTable { width: section.width; rows: section.vm.rows }
    }
}
