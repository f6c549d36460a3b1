pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The export drawer: scope, column groups, file format and the folder the file is saved in.
CustomersSideDrawer {
    id: drawer
    required property CustomersExportViewModel vm
    objectName: "customersExportDrawer"
    title: Loc.tr3("Export Customers", "匯出客戶", "导出客户")
    secondaryText: Loc.tr3("Clear", "清除", "清除")
    primaryText: Loc.tr3("Export", "匯出", "导出")
    primaryKey: "customersExportConfirm"
    primaryEnabled: vm.ready
    onCloseRequested: vm.close()
    onSecondary: vm.clear()
    onPrimary: vm.confirm()
    Connections {
        target: drawer.vm
        function onClosed() { drawer.answer(undefined) }
    }

    CustomersSectionTitle { text: Loc.tr3("Export scope", "匯出範圍", "导出范围") }
    CustomerCheckRow {
        objectName: "customersExportScope-all"
        radio: true
        label: Loc.tr3("All Customers", "全部客戶", "全部客户")
        checked: drawer.vm.scope === 0
        onToggled: drawer.vm.setScope(0)
    }
    CustomerCheckRow {
        objectName: "customersExportScope-filtered"
        radio: true
        label: Loc.tr3("Current Filtered Results", "目前篩選結果", "目前筛选结果")
        checked: drawer.vm.scope === 1
        onToggled: drawer.vm.setScope(1)
    }
    CustomersSectionTitle { text: Loc.tr3("Types & Flags", "類型與標記", "类型与标记") }
    Repeater {
        model: drawer.vm.columnRows
        CustomerCheckRow {
            id: columnRow
            required property var modelData
            objectName: "customersExportColumn-" + modelData.name
            label: modelData.label
            checked: modelData.checked
            onToggled: drawer.vm.toggleColumn(columnRow.modelData.name)
        }
    }
    CustomersSectionTitle { text: Loc.tr3("File format", "檔案格式", "文件格式") }
    CustomerCheckRow {
        objectName: "customersExportFormat-xlsx"
        radio: true
        label: "Excel (.xlsx)"
        checked: drawer.vm.format === 1
        onToggled: drawer.vm.setFormat(1)
    }
    CustomerCheckRow {
        objectName: "customersExportFormat-csv"
        radio: true
        label: "CSV (.csv)"
        checked: drawer.vm.format === 0
        onToggled: drawer.vm.setFormat(0)
    }
    CustomersSectionTitle { text: Loc.tr3("Save to folder", "儲存至資料夾", "保存至文件夹") }
    Rectangle {
        width: parent.width
        height: Ui.h(46)
        radius: Ui.r(Theme.radiusSm)
        color: Theme.inputFill
        border.width: 1
        border.color: Theme.controlOutline
        TextInput {
            objectName: "customersExportFolder"
            anchors { fill: parent; leftMargin: Ui.w(Theme.spaceLg); rightMargin: Ui.w(Theme.spaceLg) }
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            text: drawer.vm.folder
            color: Theme.text
            font: Theme.font("bodyMedium", Ui.sx)
            onTextEdited: drawer.vm.setFolder(text)
        }
    }
}
