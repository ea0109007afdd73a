// One row of a leaderboard as the service sends it: the row's number in the
// answer (not shown: the board shows the row's position instead), the
// player's name and the player's best value (score or kills).
#pragma once

#include <string>

#include "core/Ref.h"

class RankBean : public glen::Ref {
public:
    static glen::Ptr<RankBean> create() { return glen::makePtr<RankBean>(); }
    static glen::Ptr<RankBean> create(int number, std::string name, int value);

    int getNumber() const { return number_; }
    const std::string& getName() const { return name_; }
    int getValue() const { return value_; }
    void setNumber(int number) { number_ = number; }
    void setName(std::string name) { name_ = std::move(name); }
    void setValue(int value) { value_ = value; }

private:
    int number_ = 0;
    std::string name_;
    int value_ = 0;
};
