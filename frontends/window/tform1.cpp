#include "tform1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QPushButton>
#include <QTextDocument>

#include <exception>
#include <utility>

#include "displaytext.h"

namespace tovrel::window {

namespace {

// The window's design: caption "Tovrel", top-left corner of the frame at
// 245, 77, outer size 244 x 49. That outer size was drawn around a 4-pixel
// sizing border and a 19-pixel caption bar, which leaves a client area of
// 236 x 22: exactly the two controls (the button ends at x 235, y 22). The
// client area gets that size; the outer size is the client area plus the
// frame the window system draws (none under a bare X server or offscreen).
constexpr int kLeft = 245;
constexpr int kTop = 77;
constexpr int kClientWidth = 236;
constexpr int kClientHeight = 22;

// The design font: "MS Sans Serif", 11 pixels high (8 points at 96 pixels
// per inch); the font system substitutes its nearest sans-serif font.
QFont DesignFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

constexpr const char* kDesignCaption = "Tovrel";

}  // namespace

TForm1::TForm1(std::string programFileName, WindowDialogs dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(std::move(dialogs)),
      applicationTitle_(kDesignCaption),
      CBlists_(this),
      Bstart_(QStringLiteral("Start"), this),
      form_(*this, std::move(programFileName)) {
    setObjectName(QStringLiteral("Form1"));
    SetCaption(kDesignCaption);
    setFont(DesignFont());
    // The window's face has the button colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    move(kLeft, kTop);
    resize(kClientWidth, kClientHeight);

    // A pick list: the user chooses, never types.
    CBlists_.setObjectName(QStringLiteral("CBlists"));
    CBlists_.setEditable(false);
    CBlists_.setGeometry(0, 0, 161, 21);
    CBlists_.addItem(QStringLiteral("ChooseList"));
    CBlists_.setCurrentIndex(0);

    Bstart_.setObjectName(QStringLiteral("Bstart"));
    Bstart_.setGeometry(160, 0, 75, 22);
    Bstart_.setAutoDefault(false);

    setTabOrder(&CBlists_, &Bstart_);
    CBlists_.setFocus();

    // activated: the user chose an entry (with the mouse or the keyboard),
    // also the one already shown; programmatic changes do not count.
    // Choosing keeps the tooltip: it still tells why the last run (or the
    // start-up) failed, though the caption is back to "Tovrel".
    connect(&CBlists_, &QComboBox::activated, this,
            [this](int index) { RunHandler([&] { form_.CBlistsChange(index); }); });
    // The job runs inside the click, to its end: no repaint, no input
    // meanwhile. Entry 0 ("ChooseList") runs no job.
    connect(&Bstart_, &QPushButton::clicked, this, [this] {
        RunHandler([&] {
            explanation_.BeginStart(form_.State().SelectedItem != 0);
            ShowExplanation();
            form_.BstartClick();
        });
    });

    RunHandler([&] { form_.FormCreate(); });
}

void TForm1::SetCaption(const std::string& caption) {
    caption_ = caption;
    setWindowTitle(DisplayText(caption));
}

std::string TForm1::Caption() const { return caption_; }

void TForm1::SetApplicationTitle(const std::string& title) {
    applicationTitle_ = title;
    // The application name, not its display name: Qt appends a display name
    // to every window title, which would change the captions.
    QCoreApplication::setApplicationName(DisplayText(title));
}

void TForm1::AddEntry(const std::string& text) { CBlists_.addItem(DisplayText(text)); }

void TForm1::ShowErrorBox(const std::string& text) {
    dialogs_.errorBox(this, applicationTitle_, text, explanation_.TakeDetails());
}

CloseAnswer TForm1::AskClose(const std::string& text) { return dialogs_.closePrompt(this, text); }

void TForm1::OpenWebAddress(const std::string& address) { dialogs_.openWebAddress(address); }

std::optional<std::string> TForm1::AskForFolder(const std::string& title) {
    if (!dialogs_.chooseFolder) return std::nullopt;
    return dialogs_.chooseFolder(this, title);
}

void TForm1::Report(const Diagnostic& diagnostic) {
    explanation_.Add(diagnostic);
    ShowExplanation();
}

void TForm1::ShowExplanation() {
    const std::string line = explanation_.Tooltip();
    // As rich text made from the plain line: names in it are never read as
    // markup, and a long explanation wraps.
    const QString tip = line.empty() ? QString() : Qt::convertFromPlainText(DisplayText(line), Qt::WhiteSpaceNormal);
    CBlists_.setToolTip(tip);
    Bstart_.setToolTip(tip);
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool mayClose = false;  // a failing prompt keeps the window open
    RunHandler([&] { mayClose = form_.FormClose(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

}  // namespace tovrel::window
