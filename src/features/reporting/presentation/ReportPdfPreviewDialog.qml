pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The print preview of a report's PDF: its pages one under the other, then Cancel and Save PDF.
KitDialog {
    id: dialog
    required property ReportPdfPreviewViewModel vm
    objectName: "reportPdfPreview"
    title: vm.title
    panelWidth: Ui.w(640)

    Text {
        objectName: "reportPdfPreviewFile"
        width: parent.width
        text: dialog.vm.fileName + " · " + Loc.tr3(dialog.vm.pageCount === 1 ? "1 page" : dialog.vm.pageCount + " pages",
                                                   dialog.vm.pageCount + " 頁", dialog.vm.pageCount + " 页")
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        color: Theme.secondaryText
        font: Theme.font("caption", Ui.sx)
    }
    Rectangle {
        width: parent.width
        height: Ui.h(520)
        radius: Ui.r(Theme.radiusLg)
        color: Theme.panelBackground
        clip: true
        Flickable {
            id: pagesView
            anchors.fill: parent
            anchors.margins: Ui.r(12)
            contentHeight: pagesColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: pagesColumn
                width: pagesView.width
                spacing: Ui.h(12)
                Repeater {
                    model: dialog.vm.pageCount
                    delegate: Rectangle {
                        id: sheet
                        required property int index
                        objectName: "reportPdfPage-" + index
                        width: pagesColumn.width
                        height: width * dialog.vm.pageAspect
                        color: Theme.panelBackground
                        border.width: 1
                        border.color: Theme.divider
                        PdfPageView {
                            anchors.fill: parent
                            anchors.margins: 1
                            document: dialog.vm.document
                            page: sheet.index
                        }
                    }
                }
            }
        }
    }
    DialogActionsRow {
        secondaryLabel: Loc.tr3("Cancel", "取消", "取消")
        primaryLabel: Loc.tr3("Save PDF", "儲存 PDF", "保存 PDF")
        secondaryName: "reportPdfCancel"
        primaryName: "reportPdfSave"
        onSecondaryClicked: dialog.answer("cancel")
        onPrimaryClicked: if (dialog.vm.save()) dialog.answer("saved")
    }
}
