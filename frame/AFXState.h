// AFXState: a named piece of state that the program stores in a frame (AFXFrame::SetFrameState).
// The frame owns what it holds and deletes it through this base; it calls nothing else on it.
#pragma once

class AFXState {
public:
    virtual ~AFXState() = default;
};
