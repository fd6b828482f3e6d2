#pragma once

#include <QPointer>
#include <array>

#include "calculator/fields.h"

class QLineEdit;
class QWidget;

namespace window {

// Fields bound to the window's text boxes; messages and failures as modal message boxes.
class QtFields : public calculator::Fields {
public:
    using FieldId = calculator::FieldId;

    explicit QtFields(QWidget* window) : window_(window) {}

    void bind(FieldId id, QLineEdit* edit) { edits_[static_cast<std::size_t>(id)] = edit; }

    std::string text(FieldId id) const override;
    void setText(FieldId id, std::string text) override;
    void showMessage(std::string text) override;
    void showFailure(const std::string& text) override;

private:
    QWidget* window_;
    std::array<QPointer<QLineEdit>, calculator::kFields.size()> edits_{};
};

}  // namespace window
