/*
 * Collects gift card numbers as rows and hands the sellable ones to deps_.add in one call. A
 * number goes from field_ through accept(), which refuses short or repeated ones and appends a row
 * in the checking state; check() then awaits the lookup and settles that row. submit() first
 * accepts what is still in the field, so its outcome also depends on that last check. busy_ holds
 * back edits from the view while submit() runs, and alive_ and closed_ tell a resumed coroutine
 * whether it may still change the rows.
 */
#include "features/sales/presentation/gift_card_batch_view_model.h"

#include "core/utils/gift_card_mask.h"
#include "core/utils/input_validation.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QVariantMap>

namespace glimmerpad::checkin {

namespace {

QString masked(const QString& code) {
    return utils::maskGiftCardCode(code, QStringLiteral("•"));
}

QString moneyOf(Money m) {
    return utils::formatMoney(m.dollars());
}

} // namespace

GiftCardBatchViewModel::GiftCardBatchViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // Installed on the application object so that a LanguageChange reaches eventFilter(), where
    // changed() makes the view read the translated texts again.
    QCoreApplication::instance()->installEventFilter(this);
}

QVariantList GiftCardBatchViewModel::rows() const {
    QVariantList out;
    int number = 0;
    for (const auto& r : rows_) {
        QString status, text;
        switch (r.status) {
        case Status::checking: status = "checking"; text = tr3("Checking…", "查詢中…", "查询中…"); break;
        case Status::isNew: status = "isNew"; text = tr3("New card", "新卡", "新卡"); break;
        case Status::topUp:
            status = "topUp";
            text = tr3("Top-up · balance ", "儲值 · 餘額 ", "储值 · 余额 ") + moneyOf(r.balance);
            break;
        case Status::unchecked: status = "unchecked"; text = tr3("Couldn't check", "無法查詢", "无法查询"); break;
        case Status::inactive:
            status = "inactive";
            text = tr3("Inactive · not added", "已停用 · 未加入", "已停用 · 未添加");
            break;
        }
        // The number is the position in the list, so inactive rows take one too and later rows
        // move up after removeRow().
        out.push_back(QVariantMap{{"number", ++number}, {"masked", masked(r.code)}, {"status", status},
                                  {"statusText", text}});
    }
    return out;
}

void GiftCardBatchViewModel::setFieldText(const QString& text) {
    // Writing back the text already held does nothing. A view that echoes the empty text after
    // accept() clears the field therefore doesn't wipe the error accept() has just set.
    if (busy_ || text == field_)
        return;
    field_ = text;
    error_ = nullptr;
    emit changed();
}

// Counts unchecked and checking rows as well: a new, an unchecked and an inactive row give 2. A
// card whose lookup failed can thus still be sold.
int GiftCardBatchViewModel::sellable() const {
    int n = 0;
    for (const auto& r : rows_)
        n += r.status != Status::inactive;
    return n;
}

bool GiftCardBatchViewModel::canAdd() const {
    if (busy_)
        return false;
    for (const auto& r : rows_)
        if (r.status == Status::checking)
            return false;
    // Text in the field is enough without any row, because submit() accepts it before it collects
    // the codes.
    return sellable() > 0 || !field_.trimmed().isEmpty();
}

QString GiftCardBatchViewModel::amountLine() const {
    return tr3(moneyOf(deps_.amount) + " per card", "每張 " + moneyOf(deps_.amount), "每张 " + moneyOf(deps_.amount));
}

QString GiftCardBatchViewModel::bonusLine() const {
    if (!deps_.bonus)
        return {};
    const QString b = moneyOf(*deps_.bonus);
    return tr3("+" + b + " bonus", "送 " + b, "送 " + b);
}

QString GiftCardBatchViewModel::countLine() const {
    const int n = sellable();
    // The bonus is left out of the total: an amount of 50 with a bonus of 10 and 3 sellable rows
    // totals 150.
    const QString total = moneyOf(deps_.amount.times(n));
    return tr3((n == 1 ? QStringLiteral("1 card") : QString::number(n) + " cards") + " · Total " + total,
               QString::number(n) + " 張 · 合計 " + total, QString::number(n) + " 张 · 合计 " + total);
}

QString GiftCardBatchViewModel::addLabel() const {
    const QString n = QString::number(sellable());
    return tr3("Add to cart (" + n + ")", "加入購物車 (" + n + ")", "加入购物车 (" + n + ")");
}

void GiftCardBatchViewModel::submitField() {
    if (busy_)
        return;
    // The view model is passed as a parameter because parameters are copied into the coroutine
    // frame. A capture would live in the lambda object, which is gone after this statement while
    // the coroutine may still be suspended.
    [](GiftCardBatchViewModel* self) -> QCoro::Task<> { co_await self->accept(); }(this);
}

void GiftCardBatchViewModel::addToCart() {
    if (!canAdd())
        return;
    submit();
}

void GiftCardBatchViewModel::removeRow(int index) {
    if (busy_ || index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    // A row may go while its lookup is under way; check() then finds no row with its serial and
    // drops the answer.
    rows_.erase(rows_.begin() + index);
    emit changed();
}

void GiftCardBatchViewModel::cancel() {
    if (!busy_)
        close();
}

void GiftCardBatchViewModel::close() {
    if (closed_)
        return;
    // Set before the signals, so a handler that calls back in returns at the test above and
    // finished() is emitted once.
    closed_ = true;
    emit changed();
    emit finished();
}

// Answers true when the number ended up as a sellable row, and false when it was empty, refused,
// found inactive, or its row or the dialog went away meanwhile.
QCoro::Task<bool> GiftCardBatchViewModel::accept() {
    const QString code = utils::stripSwipeEnvelope(field_.trimmed());
    if (code.isEmpty())
        co_return false;
    // Cleared before the await so the next number can be entered while this one is checked. A
    // refused number is cleared as well.
    field_.clear();
    std::function<QString()> problem;
    if (code.size() < 4) {
        problem = [] {
            return tr3("Gift card number must be at least 4 characters.", "禮品卡卡號至少需要 4 個字元",
                       "礼品卡卡号至少需要 4 个字元");
        };
    } else {
        bool taken = deps_.inCart && deps_.inCart(code);
        // An inactive row doesn't block its number, so a card can be entered again after it was
        // reactivated; the erase below then removes the old row.
        for (const auto& r : rows_)
            taken = taken || (r.code == code && r.status != Status::inactive);
        if (taken)
            problem = [m = masked(code)] { return tr3("Card " + m + " is already added", "卡 " + m + " 已加入過了",
                                                      "卡 " + m + " 已添加过了"); };
    }
    if (problem) {
        error_ = problem;
        emit changed();
        co_return false;
    }
    error_ = nullptr;
    std::erase_if(rows_, [&](const Row& r) { return r.code == code; });
    // Rows are found again by serial, since indexes shift and a number can come back. If a row is
    // removed and re-entered during its lookup, the answer for serial 1 finds nothing and serial 2
    // waits for its own.
    const int serial = ++nextSerial_;
    rows_.push_back({serial, code, Status::checking, Money()});
    emit changed();
    co_return co_await check(serial, code);
}

QCoro::Task<bool> GiftCardBatchViewModel::check(int serial, QString code) {
    // This copy lives in the coroutine frame, so the flag can still be read after the view model
    // is destroyed.
    auto alive = alive_;
    std::optional<GiftCardInfo> card;
    bool failed = false;
    try {
        // A missing lookup takes the same path as a failed one: the row becomes unchecked and
        // stays sellable.
        if (!deps_.lookup)
            throw SubsystemUnavailable("gift_cards");
        card = co_await deps_.lookup->lookup(code);
    } catch (...) {
        // The number stays out of the log: it is what pays.
        failed = true;
    }
    if (!*alive || closed_)
        co_return false;
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.serial == serial; });
    if (row == rows_.end())
        co_return false;
    if (!card || card->active) {
        row->balance = card ? card->balance : Money();
        // failed has to be tested first: a failed lookup leaves card empty too and would otherwise
        // show as a new card.
        row->status = failed ? Status::unchecked : !card ? Status::isNew : Status::topUp;
        emit changed();
        co_return true;
    }
    // The row stays in the list to show why the card is left out, and the false below makes
    // submit() stop before adding the others.
    row->status = Status::inactive;
    error_ = [m = masked(code)] {
        return tr3("Gift Card " + m + " already exists and is inactive. Please reactivate it before adding funds.",
                   "禮品卡 " + m + " 已存在且已停用，請先重新啟用再加值", "礼品卡 " + m + " 已存在且已停用，请先重新启用再加值");
    };
    emit changed();
    co_return false;
}

QCoro::Task<> GiftCardBatchViewModel::submit() {
    if (busy_)
        co_return;
    auto alive = alive_;
    busy_ = true;
    emit changed();
    bool done = false;
    try {
        bool go = true;
        // If this last number is refused, go is false and no card is added, even when other rows
        // are sellable.
        if (!field_.trimmed().isEmpty())
            go = co_await accept();
        if (*alive && go && !closed_ && sellable() > 0) {
            std::vector<QString> codes;
            for (const auto& r : rows_)
                if (r.status != Status::inactive)
                    codes.push_back(r.code);
            done = co_await deps_.add(std::move(codes));
        }
    } catch (...) {
        qWarning() << "[GiftCardBatch] adding the cards to the cart failed";
    }
    if (!*alive)
        co_return;
    // When deps_.add answers false or throws, the rows are kept and the batch can be sent again.
    busy_ = false;
    emit changed();
    if (done)
        close();
}

bool GiftCardBatchViewModel::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees the events of other objects too; the test on watched limits
    // this to the application's own language event.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

} // namespace glimmerpad::checkin
