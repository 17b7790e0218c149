// Writes the program icon for the desktop's icon theme. Icon themes take square pictures
// only, so the window's icon (defaults.h: 128 x 127) is padded with transparent rows below
// rather than scaled, which would blur the render pass's pixels.
// usage: square_icon FILE.png

#include <QImage>

#include <algorithm>
#include <cstdio>

#include "program_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: square_icon FILE.png\n", stderr);
        return 2;
    }
    const QImage icon = varirid::programIconImage().convertToFormat(QImage::Format_ARGB32);
    const int side = std::max(icon.width(), icon.height());
    // copy() fills whatever lies outside the icon with 0: transparent black.
    const QImage square = icon.copy(0, 0, side, side);
    if (!square.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "square_icon: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
