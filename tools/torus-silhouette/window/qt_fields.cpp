/*
 * Connects the calculator's field interface to Qt line edits and message boxes, converting between
 * UTF-8 strings and QString.
 */
#include "window/qt_fields.h"

#include <QLineEdit>
#include <QMessageBox>

#include "window/form1.h"

namespace window {

using namespace calculator;

namespace {

// exec() blocks the caller until the box is dismissed.
void ShowBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text)
{
    QMessageBox box(icon, QString::fromUtf8(Form1::kTitle), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a message is text, never markup
    box.exec();
}

}  // namespace

// A field with no box bound, or whose box has been destroyed, reads as empty text.
std::string QtFields::text(FieldId id) const
{
    const QLineEdit* edit = edits_[static_cast<std::size_t>(id)];
    return edit ? edit->text().toStdString() : std::string();
}

void QtFields::setText(FieldId id, std::string text)
{
    if (QLineEdit* edit = edits_[static_cast<std::size_t>(id)]) {
        edit->setText(QString::fromStdString(text));
        // Shows a text longer than the box from its beginning.
        edit->setCursorPosition(0);
    }
}

void QtFields::showMessage(std::string text) { ShowBox(window_, QMessageBox::NoIcon, text); }

void QtFields::showFailure(const std::string& text)
{
    ShowBox(window_, QMessageBox::Warning, text);
}

}  // namespace window
