<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>AppLocalizations</name>
    <message>
        <source>Change due</source>
        <comment>changeDue</comment>
        <translation>應找零</translation>
    </message>
    <message>
        <source>Max </source>
        <comment>maxPrefix</comment>
        <translation>上限 </translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>cancel</comment>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>ok</comment>
        <translation>確認</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>close</comment>
        <translation>關閉</translation>
    </message>
    <message>
        <source>VIP</source>
        <comment>vipLabel</comment>
        <translation>VIP</translation>
    </message>
    <message>
        <source>ALLERGY</source>
        <comment>allergyLabel</comment>
        <translation>過敏</translation>
    </message>
    <message>
        <source>Guest %1</source>
        <comment>bookingGuestTab</comment>
        <translation>客人 %1</translation>
    </message>
    <message>
        <source>with %1</source>
        <comment>dashboardStaffStatusBusyWith</comment>
        <translation>正在服務 %1</translation>
    </message>
    <message>
        <source>No staff marked yet</source>
        <comment>depositCfgStaffCount (zero)</comment>
        <translation>尚未標記任何員工</translation>
    </message>
    <message numerus="yes">
        <source>%n staff members marked</source>
        <comment>depositCfgStaffCount</comment>
        <translation>
            <numerusform>已標記 %n 位員工</numerusform>
        </translation>
    </message>
    <message>
        <source>No services marked yet</source>
        <comment>depositCfgServicesCount (zero)</comment>
        <translation>尚未標記任何服務</translation>
    </message>
    <message numerus="yes">
        <source>%n services marked</source>
        <comment>depositCfgServicesCount</comment>
        <translation>
            <numerusform>已標記 %n 項服務</numerusform>
        </translation>
    </message>
    <message>
        <source>The card charge of %2 taken for ticket #%1 (ref %3) is already recorded on the main device, so it was not recorded again and the card was not charged again. It has been removed from this device. Close this payment and open ticket #%1 again to see what is still due before taking another payment.</source>
        <comment>pendingSaleAlreadyRecordedBody</comment>
        <translation>為工單 #%1 刷的 %2（單號 %3）主機已經記帳了，所以這次沒有重複記帳，也沒有再刷卡，已從本機移除。請先關閉這次付款，重新打開工單 #%1 確認還要收多少，再收款。</translation>
    </message>
    <message>
        <source>The earlier card charge of %2 for ticket #%1 (ref %3) was closed by a manager in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</source>
        <comment>pendingSaleOwnerResolvedBody</comment>
        <translation>工單 #%1 先前的一筆刷卡 %2（單號 %3）已由經理在主機的店主佇列結案，不能再用來付這張單，已從本機移除。請按知道了，再請客人在刷卡機上重新刷卡。</translation>
    </message>
    <message>
        <source>The earlier card charge of %2 for ticket #%1 (ref %3) was marked refunded in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</source>
        <comment>pendingSaleOwnerRefundedBody</comment>
        <translation>工單 #%1 先前的一筆刷卡 %2（單號 %3）已在主機的店主佇列標為已退款，不能再用來付這張單，已從本機移除。請按知道了，再請客人在刷卡機上重新刷卡。</translation>
    </message>
    <message>
        <source>The card was already charged %2 for ticket #%1 (ref %3) while it was being paid with an e-gift, and this payment asks for a different amount, so the card was not charged again. Pay with a card part of exactly %2: the app records that approved payment without charging again.</source>
        <comment>pendingSaleEgiftAmountMismatchBody</comment>
        <translation>工單 #%1 以電子禮品卡付款時，信用卡已扣款 %2（單號 %3），但這次付款的金額不同，所以沒有再次扣款。請把刷卡部分設為剛好 %2：系統會直接記錄這筆已核准的刷卡，不會再次扣款。</translation>
    </message>
    <message>
        <source>The app closed during a card transaction for ticket #%1 (%2, ref %3), and its result has not been recorded. Nothing was recorded or discarded just now: the app will check this transaction with the terminal again before the next card payment. You can also check the terminal or merchant portal.</source>
        <comment>pendingSaleLoginUnconfirmedBody</comment>
        <translation>工單 #%1 的一筆刷卡（%2，單號 %3）進行中時 App 被關閉，結果尚未記錄。剛才沒有記錄也沒有捨棄任何資料：下次刷卡付款前，App 會再向刷卡機確認這筆交易。您也可以先到刷卡機或商戶後台查看。</translation>
    </message>
    <message>
        <source>The terminal approved %2 for ticket #%1 (ref %3), but the app closed before the payment was recorded. Open ticket #%1 and check out by Card for the same amount: the app will record this approved payment without charging the card again.</source>
        <comment>pendingSaleLoginApprovedBody</comment>
        <translation>刷卡機已核准工單 #%1 的 %2（單號 %3），但 App 在記錄這筆付款前被關閉。請打開工單 #%1，以相同金額選擇刷卡結帳：App 會直接記錄這筆已核准的付款，不會再次扣款。</translation>
    </message>
    <message>
        <source>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. Do not charge the card again. Check the terminal or merchant portal and take the payment another way; a manager can clear it under Card Transactions once it has been checked.</source>
        <comment>pendingSaleUnconfirmedSameTicketBody</comment>
        <translation>工單 #%1 的一筆刷卡（%2，單號 %3）無法向刷卡機確認，可能已經扣款。請不要再刷一次卡。請到刷卡機或商戶後台確認，並改用其他方式收款；確認後經理可在「信用卡交易」頁清除。</translation>
    </message>
    <message>
        <source>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. It is kept under Card Transactions, and that ticket will not be charged by card again until the terminal confirms it or a manager clears it. The payment you are making now can go ahead.</source>
        <comment>pendingSaleUnconfirmedKeptBody</comment>
        <translation>工單 #%1 的一筆刷卡（%2，單號 %3）無法向刷卡機確認，可能已經扣款。這筆已保留在「信用卡交易」頁；在刷卡機確認或經理清除之前，這張工單不會再被刷卡。您現在這筆付款可以繼續。</translation>
    </message>
    <message>
        <source>Ticket #%1 already has a card charge of %2 (ref %3) that went through on the terminal but was never recorded. Do not charge the card again. To use that charge, pay with Split and put a Card part that charges exactly %2; otherwise take the payment another way. A manager can clear it under Card Transactions once it has been dealt with.</source>
        <comment>pendingSaleUnrecordedSameTicketBody</comment>
        <translation>工單 #%1 已有一筆刷卡 %2（單號 %3）在刷卡機上成功扣款，但 POS 沒有記錄。請不要再刷一次卡。要沿用這筆刷卡，請用「分期」付款，放一段剛好收 %2 的信用卡；否則請改用其他方式收款。處理完後，經理可在「信用卡交易」頁清除。</translation>
    </message>
    <message>
        <source>An earlier card charge for ticket #%1 (%2, ref %3) went through on the terminal but was never recorded. It is kept under Card Transactions so a manager can check it and record or refund it; the payment you are making now can go ahead.</source>
        <comment>pendingSaleApprovedUnrecordedBody</comment>
        <translation>先前工單 #%1 的一筆刷卡（%2，單號 %3）已在刷卡機上成功扣款，但 POS 沒有記錄。這筆已保留在「信用卡交易」頁，請經理確認並補記或退款；您現在這筆付款可以繼續。</translation>
    </message>
    <message>
        <source>The app closed while a card transaction was in progress for ticket #%1 (%2, ref %3). Check the terminal or merchant portal to see whether it went through, then record the result manually before continuing.</source>
        <comment>pendingSaleRecoveryBody</comment>
        <translation>上次刷卡操作進行到一半時 App 被關閉（訂單 #%1，金額 %2，單號 %3）。請先至刷卡機或商戶後台確認該筆交易是否成功，並手動補記後再繼續。</translation>
    </message>
</context>
</TS>
