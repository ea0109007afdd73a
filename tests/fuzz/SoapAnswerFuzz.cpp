// The readers of the service's answers, fed one answer body: the result
// element, the status and JSON cuts, and the gift-pack, lucky-wheel, bulletin
// and top-list readers that fill the hub. None may crash, throw or hang.
#include "FuzzSupport.h"
#include "data/GameData.h"
#include "online/HttpUtils.h"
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
    ServiceOperations::topListText(answer);
    return 0;
}
