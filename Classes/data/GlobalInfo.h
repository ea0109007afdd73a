// Process-wide list of the lucky wheel's cell numbers in ring order.
#pragma once

#include <vector>

class GlobalInfo {
public:
    static GlobalInfo* getInstance();

    std::vector<int> get_gizilist() const { return gizilist; }
    void set_gizilist(std::vector<int> list) { gizilist = std::move(list); }

    std::vector<int> gizilist;

private:
    GlobalInfo() = default;
};
