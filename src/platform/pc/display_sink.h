// Told when what the display shows has changed, so that a renderer can redraw (throttled).
#pragma once

namespace korvel::pc {

class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    // Called after every change of page 0, the cursor or the picture switch; must be cheap.
    virtual void pageChanged() = 0;
};

}  // namespace korvel::pc
