// The stored-value choosers of the checkout: the gift card code (typed or swiped) and the value
// card picker, and the stored-value tender that pays from the chosen card.

#include "core/utils/input_validation.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

namespace {

// Checks gift card input and hands a good code to the open prompt, and carries a value card choice
// through to a payment. The error is held as a number in giftCardCodeError_ and turned into text
// only when the prompt is worded. payPackageCard starts from the cards of the current quote, waits
// for pickValueCard, then checks the dialog and the price again before it hands a leg and a
// payment entry to payStoredValueLeg.
enum GiftCardCodeError { noGiftCardCodeError = 0, giftCardCodeEmpty = 1, giftCardCodeShort = 2 };

int giftCardCodeErrorOf(const QString& code) {
    if (code.isEmpty())
        return giftCardCodeEmpty;
    // The empty code was answered above, so this covers one to three characters: "123" is refused
    // as short and "1234" passes.
    if (code.size() < 4)
        return giftCardCodeShort;
    return noGiftCardCodeError;
}

QString giftCardCodeErrorText(int error) {
    switch (error) {
    case giftCardCodeEmpty: return tr3("Enter a card number", "請輸入卡號", "请输入卡号");
    case giftCardCodeShort:
        return tr3("Gift card number must be at least 4 characters.", "禮品卡卡號至少需要 4 個字元", "礼品卡卡号至少需要 4 个字元");
    default: return {};
    }
}

} // namespace

// Applies the same two rules to the code exactly as given, without the envelope stripping that
// submitGiftCardCode does first; nullopt means the code is accepted.
std::optional<QString> giftCardCodeRefusal(const QString& code) {
    const int error = giftCardCodeErrorOf(code);
    if (error == noGiftCardCodeError)
        return std::nullopt;
    return giftCardCodeErrorText(error);
}

QVariantMap CheckoutDialogViewModel::giftCardPromptWording() const {
    QVariantMap words{{"title", tr3("Gift Card", "禮品卡", "礼品卡")},
                      {"hint", tr3("Enter card number", "輸入卡號", "输入卡号")},
                      {"lookUp", tr3("Look up", "查詢", "查询")},
                      {"cancel", tr3("Cancel", "取消", "取消")}};
    if (giftCardCodeError_ != noGiftCardCodeError)
        words["error"] = giftCardCodeErrorText(giftCardCodeError_);
    return words;
}

void CheckoutDialogViewModel::submitGiftCardCode(const QString& text) {
    if (prompt_ != QLatin1String("giftCard"))
        return;
    const QString code = utils::stripSwipeEnvelope(text);
    giftCardCodeError_ = giftCardCodeErrorOf(code);
    if (giftCardCodeError_ != noGiftCardCodeError) {
        // Worded with the prompt, so the message follows a change of language.
        wordPrompt();
        emit promptChanged();
        return;
    }
    // The number itself never goes into a breadcrumb.
    userAction("enter_gift_card_code");
    answerPrompt(code);
}

void CheckoutDialogViewModel::giftCardCodeEdited() {
    // With no error held there is nothing to clear, so ordinary typing doesn't emit promptChanged
    // at each key.
    if (prompt_ != QLatin1String("giftCard") || giftCardCodeError_ == noGiftCardCodeError)
        return;
    giftCardCodeError_ = noGiftCardCodeError;
    promptData_.remove("error");
    emit promptChanged();
}

std::vector<QuotedValueCard> CheckoutDialogViewModel::valueCards() const {
    const auto q = quote();
    return q ? q->valueCards : std::vector<QuotedValueCard>{};
}

bool CheckoutDialogViewModel::storedValueOffered() const {
    return !valueCards().empty();
}

QCoro::Task<std::optional<QuotedValueCard>> CheckoutDialogViewModel::pickValueCard(std::vector<QuotedValueCard> cards) {
    if (cards.size() == 1)
        co_return cards.front();
    QVariantList tiles;
    for (const auto& card : cards) {
        QVariantMap tile{{"id", static_cast<qlonglong>(card.id)}, {"name", card.name},
                         {"remainingText", checkoutMoney(card.remainingValue)}};
        // Kept as whole cents, not text, so the wording function below can format it again; a card
        // without an eligible amount gets no "Applies to" text.
        if (card.eligibleAmount)
            tile["eligibleCents"] = static_cast<qlonglong>(card.eligibleAmount->cents());
        tiles.push_back(tile);
    }
    // Captures the tiles by value because it is handed to ask and may run after the local list is
    // gone.
    std::function<QVariantMap()> wording = [tiles] {
        QVariantList worded;
        for (auto tile : tiles) {
            auto map = tile.toMap();
            if (map.contains("eligibleCents")) {
                const QString amount = checkoutMoney(Money::fromCents(map.value("eligibleCents").toLongLong()));
                map["eligibleText"] = tr3("Applies to " + amount + " of this ticket", "本單可折抵 " + amount,
                                          "本单可折抵 " + amount);
            }
            worded.push_back(map);
        }
        return QVariantMap{{"title", tr3("Stored Value", "儲值金額", "储值金额")}, {"cards", worded}};
    };
    // Copied before the wait, so the flag can still be read afterwards even if the view model has
    // been destroyed.
    auto alive = alive_;
    QVariantMap noData;
    const QVariant answer = co_await ask("valueCard", std::move(noData), std::move(wording));
    if (!*alive || !answer.isValid())
        co_return std::nullopt;
    bool ok = false;
    const int index = answer.toInt(&ok);
    // The answer is a position in cards, not a card id. With two cards, 0 and 1 are taken, while
    // 2, -1 or text that is no number gives none. The list is this coroutine's own copy, so a new
    // quote during the wait can't shift the positions.
    if (!ok || index < 0 || index >= static_cast<int>(cards.size()))
        co_return std::nullopt;
    co_return cards[static_cast<std::size_t>(index)];
}

QCoro::Task<> CheckoutDialogViewModel::payPackageCard() {
    auto alive = alive_;
    const auto card = co_await pickValueCard(valueCards());
    if (!*alive || !card || !open_)
        co_return;
    // Asked after the choice, because the price may have changed while the picker was open; the
    // amount due is read after it for the same reason.
    if (tenderBlocked()) {
        toast(priceChangedText(lang()), true);
        co_return;
    }
    const auto d = due();
    if (!d)
        co_return;
    TenderPreviewLeg leg(std::string("package"), *d);
    leg.valueCardId = card->id;
    models::PaymentEntry entry;
    entry.method = QString::fromUtf8("package");
    entry.customerPackageId = card->id;
    StoredValueTexts texts;
    texts.nothing = [] {
        return tr3("This package can't pay for these items", "此套餐不適用於這些品項", "此套餐不适用于这些品项");
    };
    texts.part = [](const QString& recorded, const QString&) {
        return tr3(recorded + " applied from stored value", "已折抵儲值金額 " + recorded, "已折抵储值金额 " + recorded);
    };
    // Copies the card's name, since the texts are moved into payStoredValueLeg and are called from
    // there.
    texts.subLine = [name = card->name](const QString& after) {
        return tr3(name + " — " + after + " remaining", name + " — 剩餘 " + after, name + " — 剩余 " + after);
    };
    co_await payStoredValueLeg(std::move(leg), std::move(entry), "checkout.storedValue", std::move(texts));
}

} // namespace glimmerpad::checkout
