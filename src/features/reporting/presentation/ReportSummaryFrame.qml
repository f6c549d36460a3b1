import QtQuick
import Glimmerpad

// A report section over a summary of its own: the header with the pills the figures offer, then a
// grey bar while the first summary loads, the failure with its retry (also while an earlier summary
// is held), or the section's body (kept while a reload runs).
Column {
    id: frame
    required property ReportSectionFigures figures
    property string title
    property string icon
    property string headerName
    default property alias body: holder.data
    width: parent ? parent.width : implicitWidth
    spacing: Ui.h(12)

    ReportSectionHeader {
        objectName: frame.headerName
        title: frame.title
        icon: frame.icon
        canPrint: frame.figures.canPrint
        canExport: frame.figures.canExport
        onPrint: frame.figures.print()
        onExportCsv: frame.figures.exportCsv()
    }
    Item {
        visible: frame.figures.state === "loading"
        width: frame.width
        height: Ui.h(14) + 2 * Ui.h(16)
        Skeleton { anchors.centerIn: parent; width: Ui.w(160); height: Ui.h(14) }
    }
    ReportErrorState {
        visible: frame.figures.state === "failed"
        width: frame.width
        onRetry: frame.figures.retry()
    }
    Column {
        id: holder
        visible: frame.figures.state === "ready"
        width: frame.width
    }
}
