// The failure cases every front runs, as JSON for the browser tests: [{"name", "texts": [[FIELD,
// TEXT], ...], "button", "failure", "untouched"}, ...].
#include <iostream>
#include <nlohmann/json.hpp>

#include "common/failure_cases.h"

int main()
{
    nlohmann::ordered_json cases = nlohmann::ordered_json::array();
    for (const FailureCase& c : FailureCases()) {
        nlohmann::ordered_json texts = nlohmann::ordered_json::array();
        for (const auto& [field, text] : c.texts) texts.push_back({field, text});
        cases.push_back({{"name", c.name},
                         {"texts", texts},
                         {"button", c.button},
                         {"failure", c.failure},
                         {"untouched", c.untouchedField}});
    }
    std::cout << cases.dump() << '\n';
}
