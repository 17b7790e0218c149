// Writes the program icon for the desktop's icon theme. Icon themes take square pictures
// only, so the icon that the render pass drew (defaults.h: 128 x 127) is padded with
// transparent rows below rather than scaled, which would blur its pixels.
// usage: square_icon ICON.png SQUARE.png

#include <QImage>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: square_icon ICON.png SQUARE.png\n", stderr);
        return 2;
    }
    const QImage icon = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
        std::fprintf(stderr, "square_icon: cannot read '%s'\n", argv[1]);
        return 1;
    }
    const int side = std::max(icon.width(), icon.height());
    // copy() fills whatever lies outside the icon with 0: transparent black.
    const QImage square = icon.copy(0, 0, side, side);
    if (!square.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "square_icon: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
