// The key positions the key panel and the report's key sheet share.
#include <gtest/gtest.h>

#include "model/Configuration.h"
#include "model/KeyLayout.h"

using namespace qz;

namespace {

struct Place {
    int model;
    int key;
    int x;
    int y;
};

// Corners worked out from the layout formulas, one or two per group of keys.
const Place kPlaces[] = {
    {0, 0, 77, 20},    {0, 7, 120, 155},  {0, 8, 278, 30},   {0, 31, 493, 180}, {0, 32, 34, 200},
    {1, 0, 206, 20},   {1, 7, 335, 65},   {1, 8, 20, 153},   {1, 19, 493, 153}, {1, 20, 20, 198},
    {1, 35, 335, 110}, {2, 0, 140, 20},   {2, 14, 398, 110}, {2, 15, 355, 80},  {2, 16, 312, 50},
    {2, 19, 10, 225},  {2, 31, 526, 225}, {2, 32, 183, 155},
};

TEST(KeyLayout, KeysSitWhereTheLayoutFormulasPutThem) {
    for (const Place& p : kPlaces) {
        const KeyPoint at = KeyLayoutPosition(p.model, p.key);
        EXPECT_EQ(at.x, p.x) << "model " << p.model << " key " << p.key;
        EXPECT_EQ(at.y, p.y) << "model " << p.model << " key " << p.key;
    }
}

// Every key of every model lies inside the panel and no two keys overlap; an unknown model or
// key has no place.
TEST(KeyLayout, KeysFitThePanelAndNeverOverlap) {
    for (int model = 0; model < 3; ++model) {
        for (int a = 0; a < kKeyCount; ++a) {
            const KeyPoint p = KeyLayoutPosition(model, a);
            ASSERT_TRUE(p.shown()) << model << " " << a;
            EXPECT_LE(p.x + kKeyWidth, kPanelWidth) << model << " " << a;
            EXPECT_LE(p.y + kKeyHeight, kPanelHeight) << model << " " << a;
            for (int b = a + 1; b < kKeyCount; ++b) {
                const KeyPoint q = KeyLayoutPosition(model, b);
                const bool apart = p.x + kKeyWidth <= q.x || q.x + kKeyWidth <= p.x ||
                                   p.y + kKeyHeight <= q.y || q.y + kKeyHeight <= p.y;
                EXPECT_TRUE(apart) << "model " << model << ": keys " << a << " and " << b;
            }
        }
    }
    EXPECT_FALSE(KeyLayoutPosition(3, 0).shown());
    EXPECT_FALSE(KeyLayoutPosition(1, kKeyCount).shown());
    EXPECT_FALSE(KeyLayoutPosition(1, -1).shown());
}

} // namespace
