<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppLocalizations</name>
    <message>
        <source>Change due</source>
        <comment>changeDue</comment>
        <translation>Change due</translation>
    </message>
    <message>
        <source>Max </source>
        <comment>maxPrefix</comment>
        <translation>Max </translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>cancel</comment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>ok</comment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>close</comment>
        <translation>Close</translation>
    </message>
    <message>
        <source>VIP</source>
        <comment>vipLabel</comment>
        <translation>VIP</translation>
    </message>
    <message>
        <source>ALLERGY</source>
        <comment>allergyLabel</comment>
        <translation>ALLERGY</translation>
    </message>
    <message>
        <source>Guest %1</source>
        <comment>bookingGuestTab</comment>
        <translation>Guest %1</translation>
    </message>
    <message>
        <source>with %1</source>
        <comment>dashboardStaffStatusBusyWith</comment>
        <translation>with %1</translation>
    </message>
    <message>
        <source>No staff marked yet</source>
        <comment>depositCfgStaffCount (zero)</comment>
        <translation>No staff marked yet</translation>
    </message>
    <message numerus="yes">
        <source>%n staff members marked</source>
        <comment>depositCfgStaffCount</comment>
        <translation>
            <numerusform>%n staff member marked</numerusform>
            <numerusform>%n staff members marked</numerusform>
        </translation>
    </message>
    <message>
        <source>No services marked yet</source>
        <comment>depositCfgServicesCount (zero)</comment>
        <translation>No services marked yet</translation>
    </message>
    <message numerus="yes">
        <source>%n services marked</source>
        <comment>depositCfgServicesCount</comment>
        <translation>
            <numerusform>%n service marked</numerusform>
            <numerusform>%n services marked</numerusform>
        </translation>
    </message>
    <message>
        <source>The card charge of %2 taken for ticket #%1 (ref %3) is already recorded on the main device, so it was not recorded again and the card was not charged again. It has been removed from this device. Close this payment and open ticket #%1 again to see what is still due before taking another payment.</source>
        <comment>pendingSaleAlreadyRecordedBody</comment>
        <translation>The card charge of %2 taken for ticket #%1 (ref %3) is already recorded on the main device, so it was not recorded again and the card was not charged again. It has been removed from this device. Close this payment and open ticket #%1 again to see what is still due before taking another payment.</translation>
    </message>
    <message>
        <source>The earlier card charge of %2 for ticket #%1 (ref %3) was closed by a manager in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</source>
        <comment>pendingSaleOwnerResolvedBody</comment>
        <translation>The earlier card charge of %2 for ticket #%1 (ref %3) was closed by a manager in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</translation>
    </message>
    <message>
        <source>The earlier card charge of %2 for ticket #%1 (ref %3) was marked refunded in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</source>
        <comment>pendingSaleOwnerRefundedBody</comment>
        <translation>The earlier card charge of %2 for ticket #%1 (ref %3) was marked refunded in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.</translation>
    </message>
    <message>
        <source>The card was already charged %2 for ticket #%1 (ref %3) while it was being paid with an e-gift, and this payment asks for a different amount, so the card was not charged again. Pay with a card part of exactly %2: the app records that approved payment without charging again.</source>
        <comment>pendingSaleEgiftAmountMismatchBody</comment>
        <translation>The card was already charged %2 for ticket #%1 (ref %3) while it was being paid with an e-gift, and this payment asks for a different amount, so the card was not charged again. Pay with a card part of exactly %2: the app records that approved payment without charging again.</translation>
    </message>
    <message>
        <source>The app closed during a card transaction for ticket #%1 (%2, ref %3), and its result has not been recorded. Nothing was recorded or discarded just now: the app will check this transaction with the terminal again before the next card payment. You can also check the terminal or merchant portal.</source>
        <comment>pendingSaleLoginUnconfirmedBody</comment>
        <translation>The app closed during a card transaction for ticket #%1 (%2, ref %3), and its result has not been recorded. Nothing was recorded or discarded just now: the app will check this transaction with the terminal again before the next card payment. You can also check the terminal or merchant portal.</translation>
    </message>
    <message>
        <source>The terminal approved %2 for ticket #%1 (ref %3), but the app closed before the payment was recorded. Open ticket #%1 and check out by Card for the same amount: the app will record this approved payment without charging the card again.</source>
        <comment>pendingSaleLoginApprovedBody</comment>
        <translation>The terminal approved %2 for ticket #%1 (ref %3), but the app closed before the payment was recorded. Open ticket #%1 and check out by Card for the same amount: the app will record this approved payment without charging the card again.</translation>
    </message>
    <message>
        <source>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. Do not charge the card again. Check the terminal or merchant portal and take the payment another way; a manager can clear it under Card Transactions once it has been checked.</source>
        <comment>pendingSaleUnconfirmedSameTicketBody</comment>
        <translation>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. Do not charge the card again. Check the terminal or merchant portal and take the payment another way; a manager can clear it under Card Transactions once it has been checked.</translation>
    </message>
    <message>
        <source>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. It is kept under Card Transactions, and that ticket will not be charged by card again until the terminal confirms it or a manager clears it. The payment you are making now can go ahead.</source>
        <comment>pendingSaleUnconfirmedKeptBody</comment>
        <translation>A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. It is kept under Card Transactions, and that ticket will not be charged by card again until the terminal confirms it or a manager clears it. The payment you are making now can go ahead.</translation>
    </message>
    <message>
        <source>Ticket #%1 already has a card charge of %2 (ref %3) that went through on the terminal but was never recorded. Do not charge the card again. To use that charge, pay with Split and put a Card part that charges exactly %2; otherwise take the payment another way. A manager can clear it under Card Transactions once it has been dealt with.</source>
        <comment>pendingSaleUnrecordedSameTicketBody</comment>
        <translation>Ticket #%1 already has a card charge of %2 (ref %3) that went through on the terminal but was never recorded. Do not charge the card again. To use that charge, pay with Split and put a Card part that charges exactly %2; otherwise take the payment another way. A manager can clear it under Card Transactions once it has been dealt with.</translation>
    </message>
    <message>
        <source>An earlier card charge for ticket #%1 (%2, ref %3) went through on the terminal but was never recorded. It is kept under Card Transactions so a manager can check it and record or refund it; the payment you are making now can go ahead.</source>
        <comment>pendingSaleApprovedUnrecordedBody</comment>
        <translation>An earlier card charge for ticket #%1 (%2, ref %3) went through on the terminal but was never recorded. It is kept under Card Transactions so a manager can check it and record or refund it; the payment you are making now can go ahead.</translation>
    </message>
    <message>
        <source>The app closed while a card transaction was in progress for ticket #%1 (%2, ref %3). Check the terminal or merchant portal to see whether it went through, then record the result manually before continuing.</source>
        <comment>pendingSaleRecoveryBody</comment>
        <translation>The app closed while a card transaction was in progress for ticket #%1 (%2, ref %3). Check the terminal or merchant portal to see whether it went through, then record the result manually before continuing.</translation>
    </message>
</context>
</TS>
