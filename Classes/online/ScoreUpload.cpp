#include "online/ScoreUpload.h"

#include "online/AccountRevision.h"
#include "online/AccountWrites.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "data/ProfileKeys.h"

#include "storage/KeyValueStore.h"

#include <string>

namespace {

bool recordBest(const char* key, int value, std::string (*body)(int), const char* handlerName) {
    auto& store = glen::KeyValueStore::shared();
    if (store.getInt(key, 0) >= value) return false;
    if (!store.setInt(key, value)) return false;
    // In the account's write queue, without a revision: a best is an
    // addition that replaces nothing of another device's.
    if (ServiceOperations::signedIn())
        AccountWrites::shared().enqueue(
            ServiceOperations::kUpdateUserInfo, handlerName,
            [body, value]() -> std::optional<std::string> {
                if (!ServiceOperations::signedIn()) return std::nullopt;
                return body(value);
            },
            [](AccountWrites::Delivery delivery, const std::string& text) {
                if (delivery != AccountWrites::Delivery::Succeeded) return;
                HttpUtils::getNodeFromXML(text, 2, 0);
                if (ServiceOperations::readStatus(text) == 1) AccountRevision::adoptAddition(text);
            });
    return true;
}

} // namespace

bool ScoreUpload::recordNormalScore(int score) {
    return recordBest(profile::MYSCORE, score, &ServiceOperations::updateUserInfoScoreBody, "onUpdateScoreCallback");
}

bool ScoreUpload::recordEndlessResult(int result) {
    return recordBest(profile::MYKILL, result, &ServiceOperations::updateUserInfoKillBody, "onUpdateKillCallback");
}
