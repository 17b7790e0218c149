#pragma once

#include <QIcon>
#include <QImage>

namespace varirid {

// The program's icon, drawn by the program's own render pass at the size defaults.h gives.
QImage programIconImage();
QIcon programIcon();

}  // namespace varirid
