<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AppLocalizations</name>
    <message>
        <source>Change due</source>
        <comment>changeDue</comment>
        <translation>应找零</translation>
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
        <translation>确认</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>close</comment>
        <translation>关闭</translation>
    </message>
    <message>
        <source>VIP</source>
        <comment>vipLabel</comment>
        <translation>VIP</translation>
    </message>
    <message>
        <source>ALLERGY</source>
        <comment>allergyLabel</comment>
        <translation>过敏</translation>
    </message>
    <message>
        <source>Guest %1</source>
        <comment>bookingGuestTab</comment>
        <translation>客人 %1</translation>
    </message>
    <message>
        <source>with %1</source>
        <comment>dashboardStaffStatusBusyWith</comment>
        <translation>正在服务 %1</translation>
    </message>
    <message>
        <source>No staff marked yet</source>
        <comment>depositCfgStaffCount (zero)</comment>
        <translation>尚未标记任何员工</translation>
    </message>
    <message numerus="yes">
        <source>%n staff members marked</source>
        <comment>depositCfgStaffCount</comment>
        <translation>
            <numerusform>已标记 %n 位员工</numerusform>
        </translation>
    </message>
    <message>
        <source>No services marked yet</source>
        <comment>depositCfgServicesCount (zero)</comment>
        <translation>尚未标记任何服务</translation>
    </message>
    <message numerus="yes">
        <source>%n services marked</source>
        <comment>depositCfgServicesCount</comment>
        <translation>
            <numerusform>已标记 %n 项服务</numerusform>
        </translation>
    </message>
    <message>
        <source>The card charge of %2 taken for ticket #%1 (ref %3) is already recorded on the main device, so it was not recorded again and the card was not charged again. It has been removed from this device. Close this payment and open ticket #%1 again to see what is still due before taking another payment.</source>
        <comment>pendingSaleAlreadyRecordedBody</comment>
        <translation>为工单 #%1 刷的 %2（单号 %3）主机已经记账了，所以这次没有重复记账，也没有再刷卡，已从本机移除。请先关闭这次付款，重新打开工单 #%1 确认还要收多少，再收款。</translation>
    </message>
    <message>
        <source>The earlier card charge of %2 for ticket #%1 (ref %3) was closed by a manager in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</source>
        <comment>pendingSaleOwnerResolvedBody</comment>
        <translation>工单 #%1 先前的一笔刷卡 %2（单号 %3）已由经理在主机的店主队列结案，不能再用来付这张单，已从本机移除。请按知道了，再请客人在刷卡机上重新刷卡。</translation>
    </message>
    <message>
        <source>The earlier card charge of %2 for ticket #%1 (ref %3) was marked refunded in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</source>
        <comment>pendingSaleOwnerRefundedBody</comment>
        <translation>工单 #%1 先前的一笔刷卡 %2（单号 %3）已在主机的店主队列标为已退款，不能再用来付这张单，已从本机移除。请按知道了，再请客人在刷卡机上重新刷卡。</translation>
    </message>
    <message>
        <source>The card was already charged %2 for ticket #%1 (ref %3) while it was being paid with an e-gift, and this payment asks for a different amount, so the card was not charged again. Pay with a card part of exactly %2: the app records that approved payment without charging again.</source>
        <comment>pendingSaleEgiftAmountMismatchBody</comment>
        <translation>工单 #%1 以电子礼品卡付款时，信用卡已扣款 %2（单号 %3），但这次付款的金额不同，所以没有再次扣款。请把刷卡部分设为刚好 %2：系统会直接记录这笔已核准的刷卡，不会再次扣款。</translation>
    </message>
    <message>
        <source>The app closed during a card transaction for ticket #%1 (%2, ref %3), and its result has not been recorded. Nothing was recorded or discarded just now: the app will check this transaction with the terminal again before the next card payment. You can also check the terminal or merchant portal.</source>
        <comment>pendingSaleLoginUnconfirmedBody</comment>
        <translation>工单 #%1 的一笔刷卡（%2，单号 %3）进行中时 App 被关闭，结果尚未记录。刚才没有记录也没有舍弃任何数据：下次刷卡付款前，App 会再向刷卡机确认这笔交易。您也可以先到刷卡机或商户后台查看。</translation>
    </message>
    <message>
        <source>The terminal approved %2 for ticket #%1 (ref %3), but the app closed before the payment was recorded. Open ticket #%1 and check out by Card for the same amount: the app will record this approved payment without charging the card again.</source>
        <comment>pendingSaleLoginApprovedBody</comment>
        <translation>刷卡机已核准工单 #%1 的 %2（单号 %3），但 App 在记录这笔付款前被关闭。请打开工单 #%1，以相同金额选择刷卡结账：App 会直接记录这笔已核准的付款，不会再次扣款。</translation>
    </message>
    <message>
        <source>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. Do not charge the card again. Check the terminal or merchant portal and take the payment another way; a manager can clear it under Card Transactions once it has been checked.</source>
        <comment>pendingSaleUnconfirmedSameTicketBody</comment>
        <translation>工单 #%1 的一笔刷卡（%2，单号 %3）无法向刷卡机确认，可能已经扣款。请不要再刷一次卡。请到刷卡机或商户后台确认，并改用其他方式收款；确认后经理可在“信用卡交易”页清除。</translation>
    </message>
    <message>
        <source>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. It is kept under Card Transactions, and that ticket will not be charged by card again until the terminal confirms it or a manager clears it. The payment you are making now can go ahead.</source>
        <comment>pendingSaleUnconfirmedKeptBody</comment>
        <translation>工单 #%1 的一笔刷卡（%2，单号 %3）无法向刷卡机确认，可能已经扣款。这笔已保留在“信用卡交易”页；在刷卡机确认或经理清除之前，这张工单不会再被刷卡。您现在这笔付款可以继续。</translation>
    </message>
    <message>
        <source>Ticket #%1 already has a card charge of %2 (ref %3) that went through on the terminal but was never recorded. Do not charge the card again. To use that charge, pay with Split and put a Card part that charges exactly %2; otherwise take the payment another way. A manager can clear it under Card Transactions once it has been dealt with.</source>
        <comment>pendingSaleUnrecordedSameTicketBody</comment>
        <translation>工单 #%1 已有一笔刷卡 %2（单号 %3）在刷卡机上成功扣款，但 POS 没有记录。请不要再刷一次卡。要沿用这笔刷卡，请用“分期”付款，放一段刚好收 %2 的信用卡；否则请改用其他方式收款。处理完后，经理可在“信用卡交易”页清除。</translation>
    </message>
    <message>
        <source>An earlier card charge for ticket #%1 (%2, ref %3) went through on the terminal but was never recorded. It is kept under Card Transactions so a manager can check it and record or refund it; the payment you are making now can go ahead.</source>
        <comment>pendingSaleApprovedUnrecordedBody</comment>
        <translation>先前工单 #%1 的一笔刷卡（%2，单号 %3）已在刷卡机上成功扣款，但 POS 没有记录。这笔已保留在“信用卡交易”页，请经理确认并补记或退款；您现在这笔付款可以继续。</translation>
    </message>
    <message>
        <source>The app closed while a card transaction was in progress for ticket #%1 (%2, ref %3). Check the terminal or merchant portal to see whether it went through, then record the result manually before continuing.</source>
        <comment>pendingSaleRecoveryBody</comment>
        <translation>上次刷卡操作进行到一半时 App 被关闭（订单 #%1，金额 %2，单号 %3）。请先至刷卡机或商户后台确认该笔交易是否成功，并手动补记后再继续。</translation>
    </message>
</context>
</TS>
