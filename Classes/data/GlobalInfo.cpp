/*
 * Builds the shared list holder on the first call to getInstance.
 */
#include "data/GlobalInfo.h"

GlobalInfo* GlobalInfo::getInstance() {
    static GlobalInfo instance;
    return &instance;
}
