#include "features/terminal/presentation/api_card_reversal_holds.h"

#include "core/models/card_reversal_hold_dto.h"
#include "core/network/http/api_error.h"
#include "features/terminal/data/terminal_primary_repository.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::terminal {

namespace {
using Json = nlohmann::ordered_json;
}

QCoro::Task<> ApiCardReversalHolds::acquire(HoldRequest r) {
    Json body = Json::object();
    body["purpose"] = r.purpose.toStdString();
    if (r.origMerchantOrderNo)
        body["origMerchantOrderNo"] = *r.origMerchantOrderNo;
    body["amount"] = r.amount.dollars();
    if (r.voucherId)
        body["voucherId"] = *r.voucherId;
    std::optional<int> status;
    std::string replyBody;
    try {
        co_await repo_->acquireHold(r.key.toStdString(), r.ticketId, body);
        co_return;
    } catch (const network::ApiError& e) {
        if (e.reply) {
            status = e.reply->status;
            replyBody = e.reply->body;
        }
    } catch (const std::exception& e) {
        replyBody = e.what();
    }
    if (status == 409) {
        const Json reply = Json::parse(replyBody, nullptr, false);
        if (reply.is_object() && reply.value("error", "") == "card_reversal_in_progress" && reply.contains("hold") &&
            reply["hold"].is_object()) {
            std::optional<models::CardReversalHoldDto> hold;
            try {
                hold = models::CardReversalHoldDto::fromJson(reply["hold"]);
            } catch (...) {
            }
            if (hold)
                throw CardReversalInProgress(*hold);
        }
    }
    throw CardReversalHoldUnavailable(status, replyBody);
}

QCoro::Task<> ApiCardReversalHolds::release(QString key, std::int64_t ticketId) {
    co_await repo_->releaseHold(key.toStdString(), ticketId);
}

std::function<QCoro::Task<std::optional<CardSaleRef>>(std::int64_t ticketId)>
primaryCardSaleLookup(std::shared_ptr<TerminalPrimaryRepository> repo) {
    return [repo](std::int64_t ticketId) {
        return [](std::decay_t<decltype(repo)> repo, std::int64_t ticketId) -> QCoro::Task<std::optional<CardSaleRef>> {
            const auto found = co_await repo->saleForTicket(ticketId, std::nullopt);
            if (!found || !found->is_object())
                co_return std::nullopt;
            auto text = [&](const char* key) -> std::optional<std::string> {
                if (found->contains(key) && (*found)[key].is_string())
                    return (*found)[key].get<std::string>();
                return std::nullopt;
            };
            CardSaleRef sale;
            sale.merchantOrderNo = text("merchantOrderNo").value_or("");
            sale.transNo = text("transNo");
            sale.terminalIp = text("terminalIp");
            sale.settled =
                found->contains("settled") && (*found)["settled"].is_boolean() && (*found)["settled"].get<bool>();
            co_return sale;
        }(repo, std::move(ticketId));
    };
}

} // namespace glimmerpad::terminal
