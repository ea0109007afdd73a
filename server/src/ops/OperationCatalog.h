#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trailmark {

// The fourteen methods the game calls and the body elements each accepts, in
// the order the game writes them. Shared by request checking and the WSDL.
class OperationCatalog {
public:
    struct Field {
        std::string name;
        bool optional;
    };
    struct Operation {
        std::string name;
        std::vector<Field> fields;
        std::string summary;
        // Optional elements of the response after the result element.
        std::vector<std::string> answerFields = {};
    };

    static const std::vector<Operation>& all();
    static const Operation* find(std::string_view name);
    // The ten counters of the full UpdateUserInfo form, in the order the game sends them.
    static const std::vector<std::string>& profileCounters();
};

} // namespace trailmark
