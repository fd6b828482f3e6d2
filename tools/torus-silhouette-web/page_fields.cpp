/*
 * Keeps the current text of each field and, beside it, a record of what a command does to the
 * page. Typing changes a text without a record, a command's setText changes the text and records
 * it, and messages and failures go into the record alone. Since text() reads the current texts, a
 * command sees its own earlier writes. takeSteps hands the record over and starts an empty one.
 */
#include "page_fields.h"

#include <cstring>

#include "calculator/scenario.h"

namespace web {

using calculator::FieldId;
using calculator::kFields;

namespace {

// The id's value is both the slot in texts_ and the letter of a recorded step (2 gives C), so the
// ids must run from 0 in the window's order.
std::size_t Index(FieldId id) { return static_cast<std::size_t>(id); }

static_assert(kFields.size() <= 26, "a field set names its field by one letter");

void AppendEscaped(std::string& out, std::string_view text)
{
    // Most texts hold neither: one copy, a long one (a message) found so by the C library's own
    // search.
    if (text.size() >= 64 && std::memchr(text.data(), '\x1b', text.size()) == nullptr &&
        std::memchr(text.data(), '\x1f', text.size()) == nullptr) {
        out.append(text);
        return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\x1b' && c != '\x1f') continue;
        out.append(text, kept, i - kept);
        out += '\x1b';
        // The run restarts at the special character itself, so the next append writes it right
        // after its escape.
        kept = i;
    }
    out.append(text, kept);
}

}  // namespace

PageFields::PageFields()
{
    for (const calculator::FieldInfo& f : kFields) texts_[Index(f.id)] = std::string(f.initialText);
}

std::string PageFields::text(FieldId id) const { return texts_[Index(id)]; }

void PageFields::setText(FieldId id, std::string text)
{
    // The field by its letter: A for the first in the window's order, ts_start's.
    const char kind[] = {'s', static_cast<char>('A' + Index(id)), '\0'};
    token(kind);
    token(text);
    texts_[Index(id)] = std::move(text);
}

void PageFields::showMessage(std::string text)
{
    token("m");
    token(text);
}

void PageFields::showFailure(const std::string& text)
{
    token("f");
    token(text);
}

void PageFields::type(FieldId id, std::string text) { texts_[Index(id)] = std::move(text); }

std::string PageFields::takeSteps()
{
    std::string steps = std::move(steps_);
    // A moved-from string has no promised content, and token() takes an empty record to mean that
    // no separator is due.
    steps_.clear();
    return steps;
}

std::string PageFields::textsJson() const
{
    std::string doc = "{";
    for (const calculator::FieldInfo& f : kFields) {
        if (f.id != kFields.front().id) doc += ',';
        calculator::AppendJsonString(doc, f.name);
        doc += ':';
        calculator::AppendJsonString(doc, texts_[Index(f.id)]);
    }
    return doc += '}';
}

void PageFields::token(std::string_view text)
{
    if (!steps_.empty()) steps_ += '\x1f';
    AppendEscaped(steps_, text);
}

}  // namespace web
