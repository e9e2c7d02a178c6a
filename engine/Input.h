#pragma once

#include <string>

#include "engine/Node.h"

namespace engine {

// Injected input, on the main thread between frames; points in design space.
class Input {
public:
    // Began: whether anything claimed the touch.
    static bool touchBegan(int id, float x, float y);
    static void touchMoved(int id, float x, float y);
    static void touchEnded(int id, float x, float y);
    static void touchCancelled(int id, float x, float y);
    // Began and ended at one point with a free id; whether anything claimed it.
    static bool tap(float x, float y);

    // Every key-enabled layer in the running scene, front-most first, unswallowed.
    static void keyDown(Key key);
    static void keyUp(Key key);
    static void back();

    // Into the text field whose keyboard is open; false when none is open or nothing fits.
    static bool typeText(const std::string& text);
    static bool deleteBackward();
};

}  // namespace engine
