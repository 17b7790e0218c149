#include "ui/mandelbrot_form.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/defaults.h"
#include "core/error.h"
#include "image/image_format.h"
#include "core/number_text.h"
#include "ui/picture_area.h"
#include "ui/qt_render_platform.h"
#include "core/render.h"
#include "core/status_text.h"
#include "ui/window_pass.h"

namespace varirid {

namespace {

constexpr int kStatusHeight = 14;

// Keeps a window at its size: the window manager is told that it cannot be resized. A maximised
// or full-screen window is left as it is: its size is the window manager's anyway, and one that
// cannot be resized loses its maximised state (openbox then restores it to its old place at the
// maximised size). Restored while a box is open, it takes its old size at once, and draws at it
// once the box has closed.
class SizeHold {
public:
    explicit SizeHold(QWidget& window)
        : window_(window),
          maximum_(window.maximumSize()),
          held_(!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        if (!held_) return;
        window_.setMinimumSize(window_.size());
        window_.setMaximumSize(window_.size());
    }
    ~SizeHold() {
        if (!held_) return;
        window_.setMaximumSize(maximum_);
        // The minimum is the layout's again, not a fixed one.
        window_.setMinimumSize(0, 0);
        if (QLayout* layout = window_.layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
    SizeHold(const SizeHold&) = delete;
    SizeHold& operator=(const SizeHold&) = delete;

private:
    QWidget& window_;
    QSize maximum_;
    bool held_;
};

}  // namespace

TMandelbrot::TMandelbrot(Dialogs* dialogs, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Mandelbrot"));
    setWindowTitle(QStringLiteral("Mandelbrot"));
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Image1 = new PictureArea(client);
    Image1->onMouseDown = [this](Qt::MouseButton button, int x, int y) {
        runHandler([&] { Image1MouseDown(button, x, y); });
    };
    layout->addWidget(Image1, 1);

    Panel1 = new QLabel(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFixedHeight(kStatusHeight);
    // The window's size is the user's alone: a text wider than the line is cut, and never
    // widens the window (which would fit the bounds anew and run a pass nobody asked for).
    Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Panel1->setMinimumWidth(0);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    Panel1->setFont(font);
    layout->addWidget(Panel1);
    setCentralWidget(client);

    buildMenu();
    platform_ = std::make_unique<QtRenderPlatform>(this, Image1, Panel1);

    // The window is sized around the picture: first from the menu bar's size hint, then by
    // what the picture area lacks once the layouts have placed everything. The menu bar's
    // place can be taller than its hint (the Windows styles leave a pixel below it).
    // A hidden window gets no resize events, so this runs no pass.
    using defaults::kPictureHeight;
    using defaults::kPictureWidth;
    const auto place = [this, layout] {
        for (QLayout* each : {QMainWindow::layout(), static_cast<QLayout*>(layout)}) {
            each->invalidate();
            each->activate();
        }
    };
    resize(kPictureWidth, kPictureHeight + kStatusHeight + menuBar()->sizeHint().height());
    place();
    resize(size() + QSize(kPictureWidth, kPictureHeight) - Image1->size());
    place();
    FormCreate();
}

TMandelbrot::~TMandelbrot() = default;

// The captions and box texts are the program's own and stay exactly as they are, however
// odd some look: "Mandelbortparameter 1", the prompt "Neue Abbruchrtiefe?", the title
// "Parameter1 eingeben" on the boxes for parameter 2 and the colour factor, the prompt
// "Imaginärer Parameter" on the colour factor's box, and "Bild speichern", which does nothing.
void TMandelbrot::buildMenu() {
    auto item = [this](QMenu* menu, const char* name, const char* caption, void (TMandelbrot::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name));
        if (handler) {
            connect(action, &QAction::triggered, this, [this, handler] { runHandler([&] { (this->*handler)(); }); });
        }
        return action;
    };
    QMenu* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    datei->setObjectName(QStringLiteral("Datei1"));
    item(datei, "Speichern1", "&Speichern", &TMandelbrot::Speichern1Click);
    item(datei, "NurRechnen1", "Nur Rechnen", &TMandelbrot::NurRechnen1Click);
    item(datei, "Bildspeichern1", "Bild speichern", nullptr);

    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("Bearbeiten1"));
    item(bearbeiten, "ZoomHinein1", "&Zoom Hinein", &TMandelbrot::ZoomHinein1Click);
    item(bearbeiten, "ZoomHGeraus1", "Zoom Heraus", &TMandelbrot::ZoomHGeraus1Click);
    item(bearbeiten, "Grundmenge1", "&Grundmenge", &TMandelbrot::Grundmenge1Click);
    item(bearbeiten, "Kopieren1", "&Kopieren", &TMandelbrot::Kopieren1Click);
    JuliaMenge = item(bearbeiten, "JuliaMenge", "Julia Menge", &TMandelbrot::JuliaMengeClick);

    QMenu* parameter = menuBar()->addMenu(QStringLiteral("&Parameter"));
    parameter->setObjectName(QStringLiteral("Parameter1"));
    item(parameter, "Abbruchtiefe1", "Abbruchtiefe", &TMandelbrot::Abbruchtiefe1Click);
    item(parameter, "Mandelbortparameter11", "&Mandelbortparameter 1", &TMandelbrot::Mandelbortparameter11Click);
    item(parameter, "Mandelbrotparameter21", "Mandelbrot&parameter 2", &TMandelbrot::Mandelbrotparameter21Click);
    item(parameter, "Farbskalierungsfaktor1", "Farbskalierungsfaktor", &TMandelbrot::Farbskalierungsfaktor1Click);
    AutomatischeFarbauswahl1 = item(parameter, "AutomatischeFarbauswahl1", "Automatische Farbauswahl",
                                    &TMandelbrot::AutomatischeFarbauswahl1Click);

    for (QAction* check : {JuliaMenge, AutomatischeFarbauswahl1}) {
        check->setCheckable(true);
        check->setChecked(false);
    }
}

QAction* TMandelbrot::menuItem(const char* objectName) const {
    return findChild<QAction*>(QString::fromUtf8(objectName));
}

const QImage& TMandelbrot::picture() const { return Image1->picture(); }

QString TMandelbrot::statusText() const { return Panel1->text(); }

// While a box is open the window keeps its size.
template <class Show>
auto TMandelbrot::withBox(Show show) {
    const SizeHold hold(*this);
    return show();
}

void TMandelbrot::runHandler(const std::function<void()>& handler) {
    // Another handler can only get in while this one's box is open or its pass lets the
    // window paint; input is swallowed meanwhile, so whatever still comes is dropped.
    if (handlersRunning_ > 0) return;
    ++handlersRunning_;
    try {
        handler();
    } catch (const PassStopped&) {
        // The user's own doing, and the status line says so: no box.
    } catch (const std::bad_alloc&) {
        withBox([&] { dialogs_->error(QString::fromUtf8(messages::kOutOfMemory)); });
    } catch (const std::exception& error) {
        withBox([&] { dialogs_->error(QString::fromUtf8(error.what())); });
    }
    --handlersRunning_;
    if (closePending_) {
        closePending_ = false;
        close();
        return;
    }
    if (resizePending_) {
        resizePending_ = false;
        runHandler([this] { FormResize(); });
    }
}

// A window with an open box cannot be resized, and one in a pass can only repaint: a size
// change that comes all the same waits until the handler is done, and any number of them
// then make one pass at the size the window has by then.
void TMandelbrot::sizeNotification() {
    if (handlersRunning_ > 0) {
        resizePending_ = true;
        return;
    }
    runHandler([this] { FormResize(); });
}

void TMandelbrot::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ++resizeSerial_;
    sizeNotification();
}

void TMandelbrot::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising and restoring are size notifications of their own. Some platforms resize
    // the window around the change as well; that resize then stands for it, so that one
    // change runs one pass.
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() ^ windowState()) & Qt::WindowMinimized) {
            const int serial = resizeSerial_;
            QMetaObject::invokeMethod(this, [this, serial] {
                if (resizeSerial_ == serial) sizeNotification();
            }, Qt::QueuedConnection);
        }
    }
}

void TMandelbrot::closeEvent(QCloseEvent* event) {
    // Closing stops a pass; the window closes once the pass has let go of the picture.
    if (pass_) {
        pass_->requestStop();
        closePending_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMandelbrot::sizePicture() { Image1->setPictureSize(Image1->devicePixelSize()); }

void TMandelbrot::fit() {
    const QSize size = Image1->pictureSize();
    BreiteAnpassen(view_, size.width(), size.height());
}

void TMandelbrot::draw() {
    ++passCount_;
    // The check marks are read as the pass starts, as the pass would read them itself.
    const PassSwitches switches{AutomatischeFarbauswahl1->isChecked(), JuliaMenge->isChecked()};
    const QImage& image = Image1->picture();
    WindowPass pass(*platform_, static_cast<int64_t>(image.width()) * image.height());
    struct Running {
        TMandelbrot& form;
        ~Running() {
            form.pass_ = nullptr;
            form.platform_->setPassControl(nullptr);
        }
    } running{*this};
    pass_ = &pass;
    platform_->setPassControl(&pass);
    Zeichnen(view_, switches, *platform_);
}

std::string TMandelbrot::decimalSeparator() const { return systemDecimalSeparator(); }

void TMandelbrot::FormCreate() {
    setCreationValues(view_, [this] { sizePicture(); });
}

void TMandelbrot::FormResize() {
    sizePicture();
    // A picture area without pixels (a window no higher than its menu bar and status line)
    // makes the fit divide by zero: its error goes to the error box before a bound changes,
    // and no pass runs. The next size with pixels fits and draws as usual.
    fit();
    draw();
}

void TMandelbrot::Image1MouseDown(Qt::MouseButton button, int X, int Y) {
    const QImage& image = Image1->picture();
    const PlanePoint p = clickPoint(view_, X, Y, image.width(), image.height());
    platform_->setStatusText(clickText(p.x, p.y, X, Y, decimalSeparator()));

    MouseButton which;
    switch (button) {
        case Qt::LeftButton: which = MouseButton::Left; break;
        case Qt::RightButton: which = MouseButton::Right; break;
        case Qt::MiddleButton: which = MouseButton::Middle; break;
        default: return;
    }
    view_.setBounds(mouseZoom(view_, which, p));
    draw();
}

void TMandelbrot::ZoomHinein1Click() {
    divideBounds(view_, 2.0);
    draw();
}

void TMandelbrot::ZoomHGeraus1Click() {
    divideBounds(view_, 0.5);
    draw();
}

void TMandelbrot::Grundmenge1Click() {
    view_.Onlycalc = false;
    Grundbereich(view_);
    fit();
    draw();
}

// Qt flips a checkable action's mark by itself before it reports the click; the handlers
// keep their own state so that the mark flips exactly once per choice, also when a handler
// is called directly.
void TMandelbrot::JuliaMengeClick() {
    juliaMark_ = !juliaMark_;
    JuliaMenge->setChecked(juliaMark_);
}

void TMandelbrot::AutomatischeFarbauswahl1Click() {
    autoColourMark_ = !autoColourMark_;
    AutomatischeFarbauswahl1->setChecked(autoColourMark_);
}

void TMandelbrot::wholeNumberBox(const char* title, const char* prompt, int32_t& field) {
    const auto text = withBox([&] {
        return dialogs_->inputQuery(QString::fromUtf8(title), QString::fromUtf8(prompt), QString::number(field));
    });
    if (!text) return;
    field = parseWholeNumber(text->toStdString()).value_or(field);
    draw();
}

void TMandelbrot::decimalBox(const char* title, const char* prompt, double& field) {
    const std::string separator = decimalSeparator();
    const auto text = withBox([&] {
        return dialogs_->inputQuery(QString::fromUtf8(title), QString::fromUtf8(prompt),
                                    QString::fromStdString(generalText(field, separator)));
    });
    if (!text) return;
    field = parseDecimal(text->toStdString(), separator).value_or(field);
    draw();
}

// Deliberate texts: see the note above buildMenu.
void TMandelbrot::Abbruchtiefe1Click() { wholeNumberBox("Tiefe eingeben", "Neue Abbruchrtiefe?", view_.Tiefe); }

void TMandelbrot::Mandelbortparameter11Click() {
    decimalBox("Parameter1 eingeben", "Imaginärer Parameter", view_.Param1);
}

void TMandelbrot::Mandelbrotparameter21Click() { decimalBox("Parameter1 eingeben", "Abbruch-Parameter", view_.Param2); }

void TMandelbrot::Farbskalierungsfaktor1Click() {
    wholeNumberBox("Parameter1 eingeben", "Imaginärer Parameter", view_.Skalefaktor);
}

void TMandelbrot::NurRechnen1Click() {
    view_.Onlycalc = true;
    try {
        Grundbereich(view_);
        fit();
        draw();
    } catch (...) {
        // Later passes must draw again even when this one failed.
        view_.Onlycalc = false;
        throw;
    }
    withBox([&] { dialogs_->message(QString::fromStdString(timingText(view_.Dauer, decimalSeparator()))); });
    view_.Onlycalc = false;
}

void TMandelbrot::Speichern1Click() {
    const auto fileName = withBox([&] { return dialogs_->saveFileName(); });
    if (!fileName) return;
    // The image writers take UTF-8 on every system; on Windows the 8-bit file name encoding
    // would be the ANSI code page, which cannot even hold every name.
    const std::string path = fileName->toUtf8().toStdString();
    // Any other extension writes nothing, and says so: a silent return looked like a saved picture.
    const auto format = imageFormatOf(path);
    if (!format) throw Error(messages::unsupportedImageType(extensionOf(path)));
    // The picture as it is now; it is not drawn anew for saving.
    const QImage& image = Image1->picture();
    const PictureView picture{reinterpret_cast<const Pixel*>(image.constBits()), image.width(), image.height(),
                              image.bytesPerLine() / 4};
    writePicture(*format, picture, path);
}

void TMandelbrot::Kopieren1Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A copy at full size; later passes do not change what the clipboard holds.
    clipboard->setImage(Image1->picture().copy());
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage()) {
        throw Error(messages::kClipboardRefused);
    }
}

}  // namespace varirid
