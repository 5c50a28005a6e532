#pragma once

namespace engine {

// A component that places or sizes the children of its object. The layout pass walks each canvas top-down and
// asks every enabled controller to lay out its children before they are placed themselves.
class LayoutController {
public:
    virtual ~LayoutController() = default;
    virtual void ApplyLayout() = 0;
};

}  // namespace engine
