#pragma once
// Where each key of a device model sits on the key panel, in the panel's own layout units. The
// key panel places its buttons from here and the report draws its key sheet from here, so that
// both show the keypad alike.

namespace qz {

// A key is kKeyWidth x kKeyHeight; the layouts are laid out for a kPanelWidth x kPanelHeight
// panel (larger panels scale it up evenly).
constexpr int kKeyWidth = 35;
constexpr int kKeyHeight = 25;
constexpr int kPanelWidth = 576;
constexpr int kPanelHeight = 266;

struct KeyPoint {
    int x = -1;
    int y = -1;
    bool shown() const { return x >= 0; }
};

// Top-left corner of key k for a model in a panel of the given size; (-1,-1) when the model has
// no such key.
KeyPoint KeyLayoutPosition(int model, int key, int width = kPanelWidth, int height = kPanelHeight);

} // namespace qz
