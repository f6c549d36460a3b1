pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The entry page of the appointment settings: one tile per page, each opened on top of this one.
// The cancel reasons are offered only while the appointment module is on.
SettingsScaffold {
    id: screen
    objectName: "appointmentSettingsScreen"
    required property AppointmentSettingsHubViewModel vm
    required property var pageRouter

    router: pageRouter
    backShown: true
    title: Loc.tr3("Appointment Settings", "預約設定", "预约设置")
    subtitle: Loc.tr3("Configure how the appointment calendar behaves", "設定預約行事曆的運作方式", "设置预约日历的运作方式")

    SettingsMenuTile {
        objectName: "apptTileGeneral"
        iconName: "gear"
        accentColor: Theme.success
        title: Loc.tr3("General", "一般", "一般")
        subtitle: Loc.tr3("Slot interval · Time format", "時段間隔・時間格式", "时段间隔・时间格式")
        onTapped: screen.pageRouter.push("/settings/appointment/general")
    }
    SettingsMenuTile {
        objectName: "apptTileCancelReasons"
        visible: screen.vm.appointmentsEnabled
        iconName: "block"
        accentColor: Theme.danger
        title: Loc.tr3("Cancel Reasons", "取消原因", "取消原因")
        subtitle: Loc.tr3("Define reasons for cancellations", "設定取消預約的原因", "设置取消预约的原因")
        onTapped: screen.pageRouter.push("/settings/appointment/cancel-reasons")
    }
}
