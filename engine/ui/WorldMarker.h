#pragma once
// A mark over something in the world that the player must find (a target): a downward chevron drawn over
// the 3D view at the object's position. It faces the camera and reads by its shape against any background
// (a dark outline round a bright fill), and it shrinks with distance as the object does, but never below
// `minPixels` nor above `maxPixels`. It shows while its object is active in the hierarchy and the mission's
// HUD is on.

#include "core/Color.h"
#include "core/Component.h"

namespace qs {

class WorldMarker : public Component {
public:
    Color color{1.0f, 0.55f, 0.1f, 1};
    /// Height of the chevron in metres at the object; on screen it follows the distance and the zoom.
    float size = 0.5f;
    /// Bounds of its height on screen, in pixels of a 720-pixel-high window (scaled with the window).
    float minPixels = 14;
    float maxPixels = 40;

    static void describe(TypeBuilder<WorldMarker>& t) {
        t.field("color", &WorldMarker::color)
            .field("size", &WorldMarker::size)
            .field("minPixels", &WorldMarker::minPixels)
            .field("maxPixels", &WorldMarker::maxPixels);
    }
};

} // namespace qs
