#include "page_fields.h"

#include "calculator/scenario.h"

namespace web {

using calculator::FieldId;
using calculator::kFields;

namespace {

std::size_t Index(FieldId id) { return static_cast<std::size_t>(id); }

}  // namespace

PageFields::PageFields()
{
    for (const calculator::FieldInfo& f : kFields) texts_[Index(f.id)] = std::string(f.initialText);
}

std::string PageFields::text(FieldId id) const { return texts_[Index(id)]; }

void PageFields::setText(FieldId id, std::string text)
{
    steps_ += steps_.empty() ? "{\"set\":[" : ",{\"set\":[";
    calculator::AppendJsonString(steps_, calculator::Info(id).name);
    steps_ += ',';
    calculator::AppendJsonString(steps_, text);
    steps_ += "]}";
    texts_[Index(id)] = std::move(text);
}

void PageFields::showMessage(std::string text) { step("message", text); }

void PageFields::showFailure(const std::string& text) { step("failure", text); }

void PageFields::type(FieldId id, std::string text) { texts_[Index(id)] = std::move(text); }

std::string PageFields::takeSteps()
{
    std::string steps = "[" + steps_ + "]";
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

void PageFields::step(const char* key, const std::string& text)
{
    steps_ += steps_.empty() ? "{\"" : ",{\"";
    steps_ += key;
    steps_ += "\":";
    calculator::AppendJsonString(steps_, text);
    steps_ += '}';
}

}  // namespace web
