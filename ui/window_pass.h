#pragma once

#include <cstdint>

#include <QElapsedTimer>
#include <QObject>

#include "core/count_engine.h"

namespace varirid {

class RenderPlatform;

// The window's side of one render pass. The pass runs on the window's own thread; every
// PassControl::kPollMilliseconds or so the engine calls poll() there, which lets the window
// paint and shows how far the pass has come. Meanwhile every input event is swallowed, as no command may run inside a pass (a
// second pass would start inside the first), except that Escape asks the pass to stop.
// Lives exactly as long as the pass.
class WindowPass : public QObject, public PassControl {
public:
    // pixels: the picture's pixel count, for the share done.
    WindowPass(RenderPlatform& platform, int64_t pixels);
    ~WindowPass() override;
    WindowPass(const WindowPass&) = delete;
    WindowPass& operator=(const WindowPass&) = delete;

    void poll(int64_t pixelsDone) noexcept override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RenderPlatform& platform_;
    int64_t pixels_;
    QElapsedTimer clock_;
    qint64 shownAt_ = -1;  // when the share was last looked at, ms into the pass
    int shownShare_ = -1;
};

}  // namespace varirid
