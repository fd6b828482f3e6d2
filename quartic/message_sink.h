#pragma once

#include <string>

#include "geometry/arithmetic.h"

namespace Module3 {

// Where the quartic routines show what they find. The caller decides how a message reaches the
// user and how a number is written in it (its decimal separator, its digits).
class MessageSink {
public:
    virtual void ShowMessage(const std::string& text) = 0;
    virtual std::string Number(arith::Real value) const = 0;

protected:
    ~MessageSink() = default;
};

}  // namespace Module3
