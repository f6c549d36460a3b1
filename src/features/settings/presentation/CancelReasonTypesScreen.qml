import QtQuick
import Glimmerpad

// The appointment cancel reasons, offered when an appointment is cancelled.
ReasonTypesPage {
    objectName: "cancelReasonTypesScreen"
    title: Loc.tr3("Cancel Reasons", "取消原因", "取消原因")
    emptyIcon: "block"
    emptyText: Loc.tr3("No cancel reasons defined", "尚未設定取消原因", "尚未设置取消原因")
}
