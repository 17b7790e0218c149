#pragma once

// Ctrl-C and its kin while varirid-render runs: the first one stops the render pass where
// it is, through the pass's control, as the window's Escape does; a second one ends the
// program at once. Either way no temporary file is left.

namespace varirid {

class PassControl;

// The control of every pass of this program: a stop signal asks it to stop. It lives as
// long as the process, so that a signal may come at any time.
PassControl& stopControl();

// Takes the stop signals from now on. Called once, before any other thread starts, so that
// every thread inherits the blocked signals where the signals are taken by a thread.
void catchStopSignals();

// The signal that asked the render to stop, or 0.
int stopSignal();

// Ends what waits on another process (ffmpeg, a FIFO's reader, a long list) by PassStopped
// once a stop has been asked for, as the pass ends.
void stopIfAsked();

}  // namespace varirid
