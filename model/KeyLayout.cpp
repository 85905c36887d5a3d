/*
 * Computes a key's top-left corner from the model number, the key index and the panel size, with
 * columns 43 units apart; keys from index 32 up form one extra row whose position depends on the
 * model.
 */
#include "model/KeyLayout.h"

#include "model/Configuration.h"

namespace qz {

KeyPoint KeyLayoutPosition(int model, int k, int W, int H) {
    // Out-of-range indexes return (-1,-1), so shown() is false for them.
    if (k < 0 || k >= kKeyCount) {
        return {-1, -1};
    }
    const int step = 43;
    if (k >= 32) {
        const int i = k - 32;
        switch (model) {
        case 0:
            // In model 1 with a 576-wide panel, c = (576 - 164) / 2 = 206, so key 33 sits at (249,
            // 110).
            return {(W - 164) / 12 + step * i, 200};
        case 1:
            return {(W - 164) / 2 + step * i, 110};
        case 2:
            return {(W - 336) / 2 + 20 + step + step * i, 155};
        default:
            return {-1, -1};
        }
    }
    switch (model) {
    case 0: {
        const int c = (W - 164) / 12;
        if (k < 8) {
            return {c + step + step * (k % 2), 20 + 45 * (k / 2)};
        }
        const int v = k - 8;
        // Model 0 keys from 8 up fill six columns starting at x 278, with rows 50 apart; key 14
        // gives v = 6, which is (278, 80).
        return {278 + step * (v % 6), 30 + 50 * (v / 6)};
    }
    case 1: {
        const int c = (W - 164) / 2;
        if (k < 8) {
            return {c + step * (k % 4), 20 + 45 * (k / 4)};
        }
        if (k < 20) {
            return {20 + step * (k - 8), H / 2 + 20};
        }
        return {20 + step * (k - 20), H / 2 + 65};
    }
    case 2: {
        const int c = (W - 336) / 2 + 20;
        if (k < 8) {
            return {c + step * (k % 4), 20 + 45 * (k / 4)};
        }
        if (k < 15) {
            return {c + step * (k - 8), 110};
        }
        switch (k) {
        case 15:
            return {c + 215, 80};
        case 16:
            return {c + 172, 50};
        case 17:
            return {c + 215, 20};
        case 18:
            return {c + 258, 50};
        default:
            // Model 2 keys from 19 up run along a row at y 225, starting from x 10.
            return {10 + step * (k - 19), 225};
        }
    }
    // Any other model number has no keys.
    default:
        return {-1, -1};
    }
}

} // namespace qz
