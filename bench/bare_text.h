#pragma once

// The text work of the commands done by the fastest standard means, for the bare kernels: field
// texts read by from_chars, numbers written by to_chars into a stack buffer and appended to a
// string reserved once, messages kept as the recording sink keeps them.

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <vector>

#include "calculator/fields.h"

namespace bare {

// The fourteen field texts, starting from the window's.
struct Texts {
    std::array<std::string, calculator::kFields.size()> text;

    Texts()
    {
        for (const calculator::FieldInfo& f : calculator::kFields)
            text[Index(f.id)] = std::string(f.initialText);
    }
    static std::size_t Index(calculator::FieldId id) { return static_cast<std::size_t>(id); }
    std::string& operator[](calculator::FieldId id) { return text[Index(id)]; }

    double Read(calculator::FieldId id)
    {
        const std::string& s = text[Index(id)];
        double v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    }
};

// Fifteen significant digits, as the calculator shows a number.
inline void AppendNumber(std::string& out, double v)
{
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr);
}

// Three decimals, as the point command writes its coordinates.
inline std::string FixedThree(double v)
{
    char buf[64];
    return {buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3).ptr};
}

inline std::string IntegerText(int v)
{
    char buf[16];
    return {buf, std::to_chars(buf, buf + sizeof buf, v).ptr};
}

// The messages a kernel shows, one string each, as the recording sink keeps them.
struct Messages {
    std::vector<std::string> shown;

    // A new message's string, reserved once; its pieces are appended to it.
    std::string& Add()
    {
        std::string& s = shown.emplace_back();
        s.reserve(160);
        return s;
    }
    void Add(const char* text) { Add() += text; }
};

}  // namespace bare
