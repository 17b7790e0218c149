#pragma once

#include <QIcon>
#include <QImage>

namespace varirid {

// The program's icon, 128 x 127, drawn by the program's own render pass.
QImage programIconImage();
QIcon programIcon();

}  // namespace varirid
