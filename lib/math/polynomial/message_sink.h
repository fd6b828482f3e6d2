#pragma once

#include <string>

#include "math/geometry/arithmetic.h"

namespace Module3 {

// Where the quartic routines show what they find. The caller decides how a message reaches the
// user and how a number is written in it (its decimal separator, its digits).
class MessageSink {
public:
    virtual void ShowMessage(std::string text) = 0;
    virtual void AppendNumber(std::string& out, arith::Real value) const = 0;

    std::string Number(arith::Real value) const
    {
        std::string text;
        AppendNumber(text, value);
        return text;
    }

protected:
    ~MessageSink() = default;
};

// One message built in one string, its pieces appended in order, then shown.
class Message {
public:
    explicit Message(MessageSink& sink) : sink_(sink) { text_.reserve(160); }
    Message& operator<<(const char* piece)
    {
        text_ += piece;
        return *this;
    }
    Message& operator<<(arith::Real number)
    {
        sink_.AppendNumber(text_, number);
        return *this;
    }
    void Show() { sink_.ShowMessage(std::move(text_)); }

private:
    MessageSink& sink_;
    std::string text_;
};

}  // namespace Module3
