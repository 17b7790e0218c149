#pragma once

#include <functional>

#include "core/platform.h"

class QAction;
class QLabel;
class QWidget;

namespace varirid {

class PictureArea;

// The render pass's platform on the window: the picture's own memory, the status line,
// the application's cursor.
class QtRenderPlatform : public RenderPlatform {
public:
    QtRenderPlatform(QWidget* window, PictureArea* picture, QLabel* status);

    void setBusyCursor(bool busy) override;
    void setStatusText(const std::string& utf8) override;
    void repaintPending() override;
    int32_t pictureHeight() override;
    int32_t pictureWidth() override;
    PixelSurface lock() override;
    void unlock() override;
    const SystemColours& systemColours() override;
    double now() override;
    std::string decimalSeparator() override;
    PassControl* passControl() override { return control_; }

    // The control that the next passes get, until set otherwise; none at first.
    void setPassControl(PassControl* control) { control_ = control; }

private:
    QWidget* window_;
    PictureArea* picture_;
    QLabel* status_;
    bool busy_ = false;
    PassControl* control_ = nullptr;
    SystemColours system_{};
};

// The user's decimal separator, as the system locale gives it.
std::string systemDecimalSeparator();

}  // namespace varirid
