import QtQuick
import Glimmerpad

// Card terminal activity during the session that no ticket records: not in revenue or expected cash.
Rectangle {
    id: memo
    objectName: "unbookedCardMemo"
    required property SessionCloseoutViewModel vm
    visible: vm.memoShown
    implicitHeight: visible ? content.implicitHeight + Ui.h(24) : 0
    radius: Ui.r(12)
    color: Theme.noticeWarningFill
    border.width: 1
    border.color: Theme.warning
    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Ui.r(12) }
        spacing: Ui.h(4)
        Text {
            objectName: "unbookedCardSales"
            width: parent.width
            visible: text.length > 0
            text: memo.vm.memoSalesLine
            wrapMode: Text.Wrap
            color: Theme.noticeWarningText
            font: Theme.font("captionStrong", Ui.sx)
        }
        Text {
            objectName: "unbookedCardOther"
            width: parent.width
            visible: text.length > 0
            text: memo.vm.memoOtherLine
            wrapMode: Text.Wrap
            color: Theme.noticeWarningText
            font: Theme.font("captionStrong", Ui.sx)
        }
        Text {
            width: parent.width
            text: Loc.tr3("Not in revenue or expected cash. Review them on the Credit Card screen.",
                          "不算營收，也不算應有現金。請到信用卡頁處理。", "不算营收，也不算应有现金。请到信用卡页处理。")
            wrapMode: Text.Wrap
            color: Theme.mutedText
            font: Theme.font("bodyCompact", Ui.sx)
        }
    }
}
