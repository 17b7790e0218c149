/*
 * Keeps an image measured in device pixels and paints it one to one from the widget's top-left
 * corner. Mouse presses are scaled by the same ratio before they reach the callback, so a click
 * names the picture pixel under it. A widget resize alone leaves the image as it is until
 * setPictureSize is called.
 */
#include "ui/picture_area.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>

namespace varirid {

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
    // Qt no longer clears the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

QSize PictureArea::devicePixelSize() const {
    const qreal ratio = devicePixelRatioF();
    // At ratio 1.5 a width of 333 gives 499.5, rounded to 500.
    return {static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))};
}

void PictureArea::setPictureSize(QSize size) {
    if (size == pictureSize_) return;
    pictureSize_ = size;
    QImage resized(size, QImage::Format_RGB32);
    resized.fill(Qt::white);
    if (!picture_.isNull() && !resized.isNull()) {
        const int rows = std::min(size.height(), picture_.height());
        const int bytes = std::min(size.width(), picture_.width()) * 4;
        // Copied row by row, as the two images can differ in bytes per line.
        for (int y = 0; y < rows; ++y) std::memcpy(resized.scanLine(y), picture_.constScanLine(y), bytes);
    }
    picture_ = std::move(resized);
    update();
}

void PictureArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (picture_.isNull()) return;
    // Drawn at the device pixel ratio, so each picture pixel is one device pixel.
    QImage shown = picture_;
    shown.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(QPoint(0, 0), shown);
}

void PictureArea::mousePressEvent(QMouseEvent* event) {
    if (!onMouseDown) return;
    const qreal ratio = devicePixelRatioF();
    const QPointF at = event->position() * ratio;
    onMouseDown(event->button(), static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press of its own.
    mousePressEvent(event);
}

}  // namespace varirid
