#include "ui/window_pass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include "core/messages.h"
#include "core/platform.h"

namespace varirid {

namespace {

// A short pass shows "Rechne...." alone; a longer one adds its share, but not so often
// that the text flickers.
constexpr qint64 kShareAfterMs = 500;
constexpr qint64 kShareEveryMs = 100;

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowPass::WindowPass(RenderPlatform& platform, int64_t pixels) : platform_(platform), pixels_(pixels) {
    clock_.start();
    QCoreApplication::instance()->installEventFilter(this);
}

WindowPass::~WindowPass() { QCoreApplication::instance()->removeEventFilter(this); }

void WindowPass::poll(int64_t pixelsDone) noexcept {
    try {
        const qint64 now = clock_.elapsed();
        if (now >= kShareAfterMs && (shownAt_ < 0 || now - shownAt_ >= kShareEveryMs)) {
            shownAt_ = now;
            const double done = static_cast<double>(pixelsDone);
            const int share = pixels_ > 0 ? static_cast<int>(100.0 * done / static_cast<double>(pixels_)) : 0;
            if (share != shownShare_) {
                shownShare_ = share;
                platform_.setStatusText(messages::busyShare(share));
            }
        }
        QCoreApplication::processEvents();
    } catch (...) {
        // Nothing here is meant to throw; should it all the same, a stopped pass leaves the
        // window usable, while an exception through the engine's threads would not.
        requestStop();
    }
}

bool WindowPass::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(event->type())) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) requestStop();
    return true;
}

}  // namespace varirid
