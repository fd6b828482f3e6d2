#pragma once

#include <QWidget>
#include <memory>

namespace calculator {
class Session;
}

namespace window {

class QtFields;

// The calculator's one window. Every control is placed at fixed pixel positions, without a layout
// manager, and named by its control name.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    static const char* const kTitle;

private:
    std::unique_ptr<QtFields> fields_;
    std::unique_ptr<calculator::Session> session_;
};

}  // namespace window
