// The readers of the service's answers, fed one answer body: the result
// element, the status and JSON cuts, the gift-pack, lucky-wheel, bulletin and
// top-list readers that fill the hub, and the leaderboard's and bulletin
// board's readers of the result text. None may crash, throw or hang.
#include "FuzzSupport.h"
#include "data/GameData.h"
#include "online/GonggaoLayer.h"
#include "online/HttpUtils.h"
#include "online/RanklistLayer.h"
#include "online/ServiceOperations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string answer = fuzz::text(data, size);
    for (int down = 0; down < 4; ++down)
        for (int right = 0; right < 3; ++right) HttpUtils::getNodeFromXML(answer, down, right);
    HttpUtils::getValueFromJson(answer, "status");
    if (auto object = HttpUtils::jsonObjectFromAnswer(answer)) HttpUtils::integerOf((*object)["userID"]);
    ServiceOperations::readStatus(answer);
    ServiceOperations::applyGiftPack(answer, BulletinKind::DailyPack);
    ServiceOperations::applyDraw(answer);
    ServiceOperations::applyBulletin(answer);
    if (auto top = ServiceOperations::topListText(answer)) RanklistLayer::readTopList(*top);
    RanklistLayer::readTopList(answer);
    if (auto bulletin = HttpUtils::getNodeFromXML(answer, 2, 0)) GonggaoLayer::readEntries(*bulletin);
    GonggaoLayer::readEntries(answer);
    return 0;
}
