pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// Below a section's header: grey lines while its first figures load, the failure with its retry, or
// the section's own content once a value is held (kept while a reload runs).
Item {
    id: holder
    required property ReportSectionModel figures
    default property alias content: body.data
    width: parent ? parent.width : implicitWidth
    implicitHeight: holder.figures.state === "ready" ? body.childrenRect.height
                  : holder.figures.state === "failed" ? failed.implicitHeight : loading.implicitHeight

    Column {
        id: loading
        objectName: "sectionLoading"
        visible: holder.figures.state === "loading"
        width: parent.width
        Repeater {
            model: 5
            delegate: Item {
                width: loading.width
                height: Ui.h(14) + 2 * Ui.h(6)
                Skeleton { anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; width: Ui.w(160); height: Ui.h(14) }
                Skeleton { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: Ui.w(80); height: Ui.h(14) }
            }
        }
    }
    ReportErrorState {
        id: failed
        visible: holder.figures.state === "failed"
        width: parent.width
        onRetry: holder.figures.retry()
    }
    Item {
        id: body
        visible: holder.figures.state === "ready"
        width: parent.width
        height: childrenRect.height
    }
}
