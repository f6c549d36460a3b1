import QtQuick
import Glimmerpad

// A report section over a read of its own: its header over grey lines while the first value
// loads, its header over the failure with the retry, or the section itself (kept while a reload
// runs). The section is the slot's content.
Item {
    id: slot
    // "loading", "ready" or "failed".
    property string status: "loading"
    property string title
    property string icon
    default property alias content: holder.data
    signal retry()
    width: parent ? parent.width : implicitWidth
    implicitHeight: status === "ready" ? holder.childrenRect.height
                  : status === "failed" ? failedColumn.implicitHeight : loading.implicitHeight

    Item { id: holder; width: parent.width; height: childrenRect.height; visible: slot.status === "ready" }
    ReportSectionLoading {
        id: loading
        width: parent.width
        visible: slot.status === "loading"
        title: slot.title
        icon: slot.icon
    }
    Column {
        id: failedColumn
        width: parent.width
        visible: slot.status === "failed"
        ReportSectionHeader { title: slot.title; icon: slot.icon }
        ReportErrorState { onRetry: slot.retry() }
    }
}
