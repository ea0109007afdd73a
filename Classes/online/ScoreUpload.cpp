#include "online/ScoreUpload.h"

#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "data/ProfileKeys.h"

#include "storage/KeyValueStore.h"

#include <string>

namespace {

void logAnswer(const char* handlerName, glen::HttpResponse* response) {
    if (HttpUtils::answerSucceeded(handlerName, response))
        HttpUtils::getNodeFromXML(HttpUtils::responseText(response), 2, 0);
}

bool recordBest(const char* key, int value, std::string (*body)(int), const char* handlerName) {
    auto& store = glen::KeyValueStore::shared();
    if (store.getInt(key, 0) >= value) return false;
    if (!store.setInt(key, value)) return false;
    if (ServiceOperations::signedIn())
        HttpUtils::getInstance()->sendHttpRequest(
            ServiceOperations::kUpdateUserInfo, body(value), nullptr,
            [handlerName](glen::HttpClient*, glen::HttpResponse* response) { logAnswer(handlerName, response); });
    return true;
}

} // namespace

bool ScoreUpload::recordNormalScore(int score) {
    return recordBest(profile::MYSCORE, score, &ServiceOperations::updateUserInfoScoreBody, "onUpdateScoreCallback");
}

bool ScoreUpload::recordEndlessResult(int result) {
    return recordBest(profile::MYKILL, result, &ServiceOperations::updateUserInfoKillBody, "onUpdateKillCallback");
}
