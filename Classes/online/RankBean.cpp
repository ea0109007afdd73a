/*
 * Builds a filled row from an empty one through its setters.
 */
#include "online/RankBean.h"

glen::Ptr<RankBean> RankBean::create(int number, std::string name, int value) {
    auto bean = create();
    bean->setNumber(number);
    bean->setName(std::move(name));
    bean->setValue(value);
    return bean;
}
