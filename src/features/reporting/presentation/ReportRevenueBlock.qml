import QtQuick
import Glimmerpad

// The revenue section as its figures stand: grey lines while the first read runs, the failure with
// its retry, or the figures (kept while a reload runs).
Item {
    id: block
    required property ReportsScreenViewModel vm
    implicitHeight: vm.revenueState === "ready" ? revenue.implicitHeight
                  : vm.revenueState === "failed" ? failedColumn.implicitHeight : loading.implicitHeight
    RevenueSection { id: revenue; width: parent.width; visible: block.vm.revenueState === "ready"; figures: block.vm.revenueSection }
    ReportSectionLoading {
        id: loading
        width: parent.width
        visible: block.vm.revenueState === "loading"
        title: Loc.tr3("Revenue", "營收", "营收")
        icon: "money"
    }
    Column {
        id: failedColumn
        objectName: "revenueFailed"
        width: parent.width
        visible: block.vm.revenueState === "failed"
        ReportSectionHeader { title: Loc.tr3("Revenue", "營收", "营收"); icon: "money" }
        ReportErrorState { onRetry: block.vm.retryRevenue() }
    }
}
