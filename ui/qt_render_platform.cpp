/*
 * Connects a render pass to the window's widgets. The pass reads the picture's size, locks the
 * image to write pixels straight into its memory, and unlocks it, which queues a repaint. Status
 * text, wait cursor, system colours, clock and decimal separator go through the same object. The
 * widgets are held as plain pointers and not owned, so they must still exist whenever a method
 * uses them.
 */
#include "ui/qt_render_platform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QPalette>

#include "core/local_time.h"
#include "ui/picture_area.h"

namespace varirid {

namespace {

// Every status text as it is shown, for a test that watches the program from outside;
// silent unless QT_LOGGING_RULES holds "varirid.status.info=true".
Q_LOGGING_CATEGORY(statusLog, "varirid.status", QtWarningMsg)

Pixel fromQt(const QColor& colour) { return 0xFF000000u | (colour.rgb() & 0x00FFFFFFu); }

// The desktop's colours behind the system colour numbers, from the application's palette.
void fillSystemColours(SystemColours& table) {
    // Numbers missing from the map below keep their default colour.
    table = defaultSystemColours();
    const QPalette p = QApplication::palette();
    const struct {
        int number;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    } map[] = {
        {1, QPalette::Active, QPalette::Window},        {4, QPalette::Active, QPalette::Window},
        {5, QPalette::Active, QPalette::Base},          {6, QPalette::Active, QPalette::Shadow},
        {7, QPalette::Active, QPalette::WindowText},    {8, QPalette::Active, QPalette::Text},
        {13, QPalette::Active, QPalette::Highlight},    {14, QPalette::Active, QPalette::HighlightedText},
        {15, QPalette::Active, QPalette::Button},       {16, QPalette::Active, QPalette::Mid},
        {17, QPalette::Disabled, QPalette::Text},       {18, QPalette::Active, QPalette::ButtonText},
        {20, QPalette::Active, QPalette::Light},        {21, QPalette::Active, QPalette::Shadow},
        {22, QPalette::Active, QPalette::Midlight},     {23, QPalette::Active, QPalette::ToolTipText},
        {24, QPalette::Active, QPalette::ToolTipBase},  {26, QPalette::Active, QPalette::Link},
        {30, QPalette::Active, QPalette::Window},
    };
    for (const auto& m : map) table[static_cast<std::size_t>(m.number)] = fromQt(p.color(m.group, m.role));
}

}  // namespace

std::string systemDecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }

QtRenderPlatform::QtRenderPlatform(QWidget* window, PictureArea* picture, QLabel* status)
    : window_(window), picture_(picture), status_(status) {}

void QtRenderPlatform::setBusyCursor(bool busy) {
    // Qt stacks override cursors, so each push needs exactly one pop. Ignoring a repeated state
    // keeps them paired: two calls with true push once, and one call with false restores the
    // cursor.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtRenderPlatform::setStatusText(const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    status_->setText(text);
    qCInfo(statusLog).noquote() << text;
}

void QtRenderPlatform::repaintPending() {
    // Paints at once instead of queuing, so a new status text shows even while the pass keeps the
    // event loop waiting.
    if (window_->isVisible()) window_->repaint();
}

int32_t QtRenderPlatform::pictureHeight() { return picture_->pictureSize().height(); }

int32_t QtRenderPlatform::pictureWidth() { return picture_->pictureSize().width(); }



PixelSurface QtRenderPlatform::lock() {
    QImage& image = picture_->picture();
    // A picture with a side of 0 has a null image, so the pass gets an empty surface.
    if (image.isNull()) return {};
    // The last value is the row stride in pixels, not bytes: 4 bytes make one RGB32 pixel.
    return {reinterpret_cast<Pixel*>(image.bits()), image.width(), image.height(), image.bytesPerLine() / 4};
}

void QtRenderPlatform::unlock() { picture_->update(); }

const SystemColours& QtRenderPlatform::systemColours() {
    // Refilled on every call to follow palette changes; the next call overwrites the table behind
    // the returned reference.
    fillSystemColours(system_);
    return system_;
}

double QtRenderPlatform::now() { return localNowInDays(); }

std::string QtRenderPlatform::decimalSeparator() { return systemDecimalSeparator(); }

}  // namespace varirid
