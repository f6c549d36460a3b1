pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The filter drawer: tiers, the new and inactive flags and one last-visit window, applied at once.
CustomersSideDrawer {
    id: drawer
    required property CustomersFilterViewModel vm
    objectName: "customersFilterDrawer"
    title: Loc.tr3("Filter", "篩選", "筛选")
    secondaryText: Loc.tr3("Clear", "清除", "清除")
    primaryText: Loc.tr3("Apply Filters", "套用篩選", "套用筛选")
    primaryKey: "customersFilterApply"
    onCloseRequested: vm.close()
    onSecondary: vm.clear()
    onPrimary: vm.apply()
    Connections {
        target: drawer.vm
        function onClosed() { drawer.answer(undefined) }
    }

    CustomersSectionTitle {
        visible: drawer.vm.tierRows.length > 0
        text: Loc.tr3("Customer Loyalty Tier", "客戶會員等級", "客户会员等级")
    }
    Repeater {
        model: drawer.vm.tierRows
        CustomerCheckRow {
            id: tierRow
            required property var modelData
            objectName: "customersFilterTier-" + tierRow.modelData.name
            label: tierRow.modelData.name
            checked: tierRow.modelData.checked
            onToggled: drawer.vm.toggleTier(tierRow.modelData.name)
        }
    }
    CustomersSectionTitle { text: Loc.tr3("Types & Flags", "類型與標記", "类型与标记") }
    CustomerCheckRow {
        objectName: "customersFilterNew"
        label: Loc.tr3("New Customer", "新客戶", "新客户")
        checked: drawer.vm.newOnly
        onToggled: drawer.vm.toggleNewOnly()
    }
    CustomerCheckRow {
        objectName: "customersFilterInactive"
        label: Loc.tr3("Inactive", "久未到訪", "久未到访")
        checked: drawer.vm.inactiveOnly
        onToggled: drawer.vm.toggleInactiveOnly()
    }
    CustomersSectionTitle { text: Loc.tr3("Last Visit Timeframe", "上次到店時間", "上次到店时间") }
    Repeater {
        model: [30, 90, 180]
        CustomerCheckRow {
            id: windowRow
            required property int modelData
            objectName: "customersFilterWindow-" + windowRow.modelData
            radio: true
            label: Loc.tr3("Last %1 days", "最近 %1 天", "最近 %1 天").arg(windowRow.modelData)
            checked: drawer.vm.windowDays === windowRow.modelData
            onToggled: drawer.vm.setWindowDays(windowRow.modelData)
        }
    }
}
