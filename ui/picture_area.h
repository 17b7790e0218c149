#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

namespace varirid {

// The picture area: holds the picture, one picture pixel per device pixel, and shows it
// unscaled from its top-left corner.
class PictureArea : public QWidget {
public:
    explicit PictureArea(QWidget* parent);

    // The picture's size for the area's current size, in device pixels.
    QSize devicePixelSize() const;

    // Gives the picture that size: pixels that fit stay at the top-left, new ones are white.
    void setPictureSize(QSize size);

    // The size the picture was given. A picture without pixels keeps the side that is not 0,
    // which the fit divides by, where its image has no size at all.
    QSize pictureSize() const { return pictureSize_; }

    QImage& picture() { return picture_; }
    const QImage& picture() const { return picture_; }

    // Mouse presses in picture pixels: the button and the position.
    std::function<void(Qt::MouseButton, int, int)> onMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    QSize pictureSize_{0, 0};
};

}  // namespace varirid
