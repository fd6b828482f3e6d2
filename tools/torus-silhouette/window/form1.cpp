/*
 * Builds the window from a table: the constructor walks kPlacements once, creates a Qt widget for
 * each row, converts twips to pixels and records the widget by name. Text boxes are bound to
 * calculator fields as they are made, and button clicks are routed to Press. A second list of
 * names then sets the tab order. The session is created last, because it works on the fields bound
 * in the loop.
 */
#include "window/form1.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <map>

#include "calculator/commands.h"
#include "calculator/session.h"
#include "window/picture_box.h"
#include "window/qt_fields.h"

namespace window {

using namespace calculator;

const char* const Form1::kTitle = "Point sur courbe silhouette";

namespace {

enum class Kind { Picture, Frame, Label, Text, Button };

const QColor kBlue(0, 0, 255);
const QColor kLightYellow(255, 255, 128);
const QColor kLightBlue(128, 128, 255);

// Where each control stands, in twips from its container's top-left corner (15 twips a pixel).
// Listed bottom of the stack first: the picture lies beneath everything that overlaps it.
struct Placement {
    // The key for parent and kFocusOrder lookups, and the Qt object name. For text boxes and
    // buttons it must also be a name that FieldByName or ButtonByName knows, since the constructor
    // dereferences their results directly.
    const char* name;
    Kind kind;
    const char* parent;  // nullptr: the window's client area
    int left, top, width, height;
    const char* caption;  // frames, labels and buttons; text boxes take their field's initial text
    const QColor* colour;
};

// A frame must come before the controls inside it: the constructor looks a parent up among the
// widgets already made, and at() throws for a name not there yet.
const Placement kPlacements[] = {
    {"Picture1", Kind::Picture, nullptr, 960, 0, 5295, 5175, nullptr, nullptr},
    {"FrameP1(0)", Kind::Frame, nullptr, 120, 1320, 2535, 1335, "Définition Fraise Torique",
     &kBlue},
    {"LabelRadius", Kind::Label, "FrameP1(0)", 120, 360, 1455, 255, "Grand Rayon", &kBlue},
    {"TextGrandRayon", Kind::Text, "FrameP1(0)", 1800, 240, 615, 375, nullptr, nullptr},
    {"Label1", Kind::Label, "FrameP1(0)", 120, 840, 1455, 255, "Petit Rayon", &kBlue},
    {"TextRayon", Kind::Text, "FrameP1(0)", 1800, 720, 615, 375, nullptr, nullptr},
    {"FrameP1(3)", Kind::Frame, nullptr, 6240, 2520, 2535, 1575, "Vecteur déplacement",
     &kLightYellow},
    {"LabelP1(9)", Kind::Label, "FrameP1(3)", 240, 360, 615, 255, "X", &kLightYellow},
    {"P1(1)", Kind::Text, "FrameP1(3)", 960, 240, 1335, 375, nullptr, nullptr},
    {"LabelP1(10)", Kind::Label, "FrameP1(3)", 240, 720, 615, 255, "Y", &kLightYellow},
    {"P1(2)", Kind::Text, "FrameP1(3)", 960, 600, 1335, 375, nullptr, nullptr},
    {"LabelP1(11)", Kind::Label, "FrameP1(3)", 240, 1080, 615, 255, "Z", &kLightYellow},
    {"P1(3)", Kind::Text, "FrameP1(3)", 960, 960, 1335, 375, nullptr, nullptr},
    {"FramePInter", Kind::Frame, nullptr, 4320, 4800, 4215, 2415, "Point Intersection",
     &kLightBlue},
    {"LabelPInter(0)", Kind::Label, "FramePInter", 240, 360, 615, 255, "Angle", &kLightBlue},
    {"TextAngle", Kind::Text, "FramePInter", 960, 240, 1335, 375, nullptr, nullptr},
    {"LabelPInter(1)", Kind::Label, "FramePInter", 240, 960, 615, 255, "X", &kLightBlue},
    {"PInter(1)", Kind::Text, "FramePInter", 960, 840, 1335, 375, nullptr, nullptr},
    {"PInter(4)", Kind::Text, "FramePInter", 2520, 840, 1335, 375, nullptr, nullptr},
    {"LabelPInter(2)", Kind::Label, "FramePInter", 240, 1320, 615, 255, "Y", &kLightBlue},
    {"PInter(2)", Kind::Text, "FramePInter", 960, 1200, 1335, 375, nullptr, nullptr},
    {"PInter(5)", Kind::Text, "FramePInter", 2520, 1200, 1335, 375, nullptr, nullptr},
    {"LabelPInter(3)", Kind::Label, "FramePInter", 240, 1680, 615, 255, "Z", &kLightBlue},
    {"PInter(3)", Kind::Text, "FramePInter", 960, 1560, 1335, 375, nullptr, nullptr},
    {"PInter(6)", Kind::Text, "FramePInter", 2520, 1560, 1335, 375, nullptr, nullptr},
    {"Frame1", Kind::Frame, nullptr, 3720, 7320, 4815, 855, "Angle recherché", &kLightBlue},
    {"LabelPInter(4)", Kind::Label, "Frame1", 240, 360, 615, 255, "Angle", &kLightBlue},
    {"Text_Angle", Kind::Text, "Frame1", 960, 240, 2175, 375, nullptr, nullptr},
    {"LabelPInter(5)", Kind::Label, "Frame1", 3480, 360, 615, 255, "Itération", &kLightBlue},
    {"PInter(11)", Kind::Text, "Frame1", 4200, 240, 375, 375, nullptr, nullptr},
    {"Command1", Kind::Button, nullptr, 960, 5280, 2655, 495, "Calcul", nullptr},
    {"Command2", Kind::Button, nullptr, 960, 5880, 2655, 495, "Résolution Dicothomique", nullptr},
    {"Resolution", Kind::Button, nullptr, 960, 6360, 2655, 495, "Résolution tangente", nullptr},
    {"Command3", Kind::Button, nullptr, 960, 6840, 2655, 495, "Résolution newton", nullptr},
    {"Command4", Kind::Button, nullptr, 960, 7680, 2655, 495, "Calcul Racine 4", nullptr},
};

// The tab sequence, beginning with the control that has the focus at start. It holds the picture,
// the text boxes and the buttons; a name that is not in kPlacements makes at() throw.
const char* const kFocusOrder[] = {
    "Command1",       "P1(1)",      "P1(2)",      "P1(3)",    "PInter(1)", "PInter(2)", "PInter(3)",
    "TextGrandRayon", "TextAngle",  "TextRayon",  "Picture1", "PInter(6)", "PInter(4)", "PInter(5)",
    "Resolution",     "Text_Angle", "PInter(11)", "Command2", "Command4",  "Command3",
};

constexpr int kTwipsPerPixel = 15;

// Changes the Window role in a copy of the widget's palette, so its other colours stay. Without
// auto-fill a child widget would not paint that background itself.
void Paint(QWidget* w, const QColor& colour)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), fields_(std::make_unique<QtFields>(this))
{
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(kTitle));
    // Leaves room for the furthest edges in the table: (6240 + 2535) / 15 = 585 across and (7320 +
    // 855) / 15 = 545 down.
    resize(590, 552);

    std::map<std::string, QWidget*> byName;
    for (const Placement& p : kPlacements) {
        QWidget* container = p.parent ? byName.at(p.parent) : this;
        const QString caption = p.caption ? QString::fromUtf8(p.caption) : QString();
        QWidget* w = nullptr;
        switch (p.kind) {
        case Kind::Picture:
            w = new PictureBox(container);
            break;
        case Kind::Frame:
            w = new QGroupBox(caption, container);
            break;
        case Kind::Label: {
            auto* label = new QLabel(caption, container);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case Kind::Text: {
            // The initial text goes in before the session exists; binding makes this box the one
            // QtFields reads and writes for the id.
            const FieldId id = *FieldByName(p.name);
            auto* edit = new QLineEdit(
                QString::fromUtf8(Info(id).initialText.data(), Info(id).initialText.size()),
                container);
            fields_->bind(id, edit);
            w = edit;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(caption, container);
            button->setAutoDefault(false);
            button->setDefault(false);
            const Button id = *ButtonByName(p.name);
            // The lambda copies id but reaches session_ through this at click time, so the
            // connection can be made before the session is created.
            connect(button, &QPushButton::clicked, this, [this, id] { Press(id, *session_); });
            w = button;
            break;
        }
        }
        w->setObjectName(p.name);
        // Positions are relative to the container: TextGrandRayon, at 1800, 240 twips, stands 120
        // pixels right and 16 down inside a frame that is itself at 8, 88.
        w->setGeometry(p.left / kTwipsPerPixel, p.top / kTwipsPerPixel, p.width / kTwipsPerPixel,
                       p.height / kTwipsPerPixel);
        if (p.colour) Paint(w, *p.colour);
        byName[p.name] = w;
    }

    // Each call puts one widget after its predecessor, so the pairs are linked from first to last
    // to form one chain.
    for (std::size_t i = 1; i < std::size(kFocusOrder); ++i)
        setTabOrder(byName.at(kFocusOrder[i - 1]), byName.at(kFocusOrder[i]));
    byName.at(kFocusOrder[0])->setFocus();

    // The Load event: the angle constants are set before the window accepts input.
    session_ = std::make_unique<Session>(*fields_, QLocale().decimalPoint().toStdString());
}

// Defined here because the header only forward-declares QtFields and Session, and unique_ptr needs
// the complete types to delete them. session_ is declared after fields_ and so is destroyed first,
// while the fields it was given still exist.
Form1::~Form1() = default;

}  // namespace window
