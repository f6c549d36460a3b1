import QtQuick
import Glimmerpad

// The ticket void reasons, offered when a ticket is voided.
ReasonTypesPage {
    objectName: "voidReasonTypesScreen"
    title: Loc.tr3("Void Reasons", "作廢原因", "作废原因")
    emptyIcon: "block"
    emptyText: Loc.tr3("No void reasons defined", "尚未設定作廢原因", "尚未设置作废原因")
}
