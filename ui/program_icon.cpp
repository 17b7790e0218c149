/*
 * Renders the creation view into a memory buffer with the ordinary pass and wraps the result as an
 * icon.
 */
#include "ui/program_icon.h"

#include <QImage>

#include "core/buffer_platform.h"
#include "core/defaults.h"
#include "core/render.h"
#include "core/view.h"

namespace varirid {

namespace {

QImage programIconImage() {
    constexpr int kWidth = defaults::kIconWidth;
    constexpr int kHeight = defaults::kIconHeight;
    ViewRecord view;
    setCreationValues(view);
    BreiteAnpassen(view, kWidth, kHeight);
    BufferPlatform platform(kWidth, kHeight);
    Zeichnen(view, PassSwitches{}, platform);
    QImage image(reinterpret_cast<const uchar*>(platform.pixels().data()), kWidth, kHeight, kWidth * 4,
                 QImage::Format_RGB32);
    // The image only borrows the platform's pixels; converting to another format makes a copy that
    // outlives the platform.
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

QIcon programIcon() { return QIcon(QPixmap::fromImage(programIconImage())); }

}  // namespace varirid
