#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>

#include "ui/dialogs.h"
#include "core/view.h"

class QAction;
class QLabel;

namespace varirid {

class PictureArea;
class QtRenderPlatform;
class WindowPass;

// The main window: the picture, the status line and the menu, and every command.
class TMandelbrot : public QMainWindow {
public:
    // dialogs: where the window's dialogs go; the window's own Qt dialogs when null.
    explicit TMandelbrot(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMandelbrot() override;

    const ViewRecord& view() const { return view_; }
    const QImage& picture() const;
    QString statusText() const;
    PictureArea* pictureArea() const { return Image1; }
    QAction* menuItem(const char* objectName) const;
    // How many render passes the window has started.
    int passCount() const { return passCount_; }

    // The handlers, as the menu and the mouse call them.
    void FormResize();
    void Image1MouseDown(Qt::MouseButton button, int X, int Y);
    void ZoomHinein1Click();
    void ZoomHGeraus1Click();
    void Grundmenge1Click();
    void JuliaMengeClick();
    void AutomatischeFarbauswahl1Click();
    void Abbruchtiefe1Click();
    void Mandelbortparameter11Click();
    void Mandelbrotparameter21Click();
    void Farbskalierungsfaktor1Click();
    void NurRechnen1Click();
    void Speichern1Click();
    void Kopieren1Click();

    // Runs a handler; an error it raises is shown in the error box and goes no further.
    // Handlers never overlap: one asked for while another runs is dropped.
    void runHandler(const std::function<void()>& handler);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void sizeNotification();
    template <class Show>
    auto withBox(Show show);
    void buildMenu();
    void sizePicture();
    void fit();  // BreiteAnpassen at the picture's size
    void draw();
    std::string decimalSeparator() const;
    void wholeNumberBox(const char* title, const char* prompt, int32_t& field);
    void decimalBox(const char* title, const char* prompt, double& field);

    ViewRecord view_;
    PictureArea* Image1 = nullptr;
    QLabel* Panel1 = nullptr;
    QAction* JuliaMenge = nullptr;
    QAction* AutomatischeFarbauswahl1 = nullptr;
    int passCount_ = 0;
    int resizeSerial_ = 0;
    int handlersRunning_ = 0;
    bool resizePending_ = false;  // a size notification came while a handler ran
    WindowPass* pass_ = nullptr;  // the pass under way
    bool closePending_ = false;   // the user closed the window during a pass
    bool juliaMark_ = false;
    bool autoColourMark_ = false;
    std::unique_ptr<QtDialogs> ownDialogs_;
    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<QtRenderPlatform> platform_;
};

}  // namespace varirid
