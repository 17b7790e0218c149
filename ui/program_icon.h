#pragma once

#include <QIcon>

namespace varirid {

// The program's icon, drawn by the program's own render pass at the size defaults.h gives.
QIcon programIcon();

}  // namespace varirid
