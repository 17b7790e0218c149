/*
 * Checks how a view's bounds are created, fitted to a picture's proportions, mapped from pixels,
 * zoomed and divided. Results are compared as exact doubles, so even a reordered sum that rounds
 * differently shows. The click and mouse zoom tables first fit the view to 362x240, because their
 * expected numbers depend on the fitted bounds. A fit leaves Links above Rechts, although Links is
 * the smaller at creation. Failing arithmetic has to surface as an Error, and the tests pin which
 * bounds may have changed by then.
 */
#include "core/view.h"

#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/error.h"

namespace varirid {
namespace {

ViewRecord created() {
    ViewRecord view;
    setCreationValues(view);
    return view;
}

TEST(View, CreationValues) {
    // Stays -1 if the callback never runs and becomes 0 if it runs at the wrong moment, so a
    // failure tells the two apart.
    int sizedAt = -1;
    ViewRecord view;
    setCreationValues(view, [&] { sizedAt = view.Tiefe == 259 && view.Param1 == 0.0 ? 1 : 0; });
    EXPECT_EQ(sizedAt, 1) << "the picture is sized after the depth and before the parameters";
    EXPECT_EQ(view.Tiefe, 259);
    EXPECT_EQ(view.Param1, 2.0);
    EXPECT_EQ(view.Param2, 8.0);
    EXPECT_EQ(view.Skalefaktor, 62246);
    EXPECT_FALSE(view.Onlycalc);
    EXPECT_EQ(view.Dauer, 0.0);
    EXPECT_EQ(view.Links, -0.6);
    EXPECT_EQ(view.Rechts, 2.1);
    EXPECT_EQ(view.Oben, -1.2);
    EXPECT_EQ(view.Unten, 1.2);
}

TEST(View, GrundbereichRestoresTheBitsAndNothingElse) {
    ViewRecord view = created();
    view.Links = 7;
    view.Rechts = 8;
    view.Oben = 9;
    view.Unten = 10;
    // Depth and flag differ from their creation values, 259 and false, so a reset reaching beyond
    // the four bounds would show.
    view.Tiefe = 5;
    view.Onlycalc = true;
    Grundbereich(view);
    EXPECT_EQ(std::bit_cast<uint64_t>(view.Links), 0xbfe3333333333333u);
    EXPECT_EQ(std::bit_cast<uint64_t>(view.Rechts), 0x4000cccccccccccdu);
    EXPECT_EQ(std::bit_cast<uint64_t>(view.Oben), 0xbff3333333333333u);
    EXPECT_EQ(std::bit_cast<uint64_t>(view.Unten), 0x3ff3333333333333u);
    EXPECT_EQ(view.Tiefe, 5);
    EXPECT_TRUE(view.Onlycalc);
}

// The height stays and the width follows it, about the middle of Links and Rechts. For 362x240 the
// width is 2.4 * 362 / 240 = 3.62, and 0.75 plus and minus 1.81 gives 2.56 and -1.06.
TEST(View, FitFromTheBaseArea) {
    struct Case {
        int32_t w, h;
        double links, rechts;
    };
    const Case cases[] = {
        {362, 240, 2.56, -1.06},
        {100, 100, 1.95, -0.44999999999999996},
        {800, 600, 2.3499999999999996, -0.8499999999999999},
        {724, 240, 4.37, -2.87},
        {15, 12, 2.25, -0.7499999999999998},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ViewRecord view = created();
        BreiteAnpassen(view, c.w, c.h);
        EXPECT_EQ(view.Links, c.links);
        EXPECT_EQ(view.Rechts, c.rechts);
        EXPECT_EQ(view.Oben, -1.2);
        EXPECT_EQ(view.Unten, 1.2);
    }
}

// Each fit takes the middle from bounds that are already rounded. With Rechts at
// -0.7499999999999998 the middle lies slightly above 0.75, so every further fit here moves Rechts
// by one ulp. Links stays at 2.25, where doubles lie four times as far apart.
TEST(View, RepeatedFitDriftsByAnUlp) {
    ViewRecord view = created();
    BreiteAnpassen(view, 15, 12);
    BreiteAnpassen(view, 15, 12);
    EXPECT_EQ(view.Rechts, -0.7499999999999997);
    EXPECT_EQ(view.Links, 2.25);
    BreiteAnpassen(view, 15, 12);
    EXPECT_EQ(view.Rechts, -0.7499999999999996);
}

TEST(View, FitOfAnEmptyPictureRaisesAndKeepsTheBounds) {
    struct Case {
        int32_t w, h;
        double oben, unten;
        const char* message;
    };
    // Width and height both act as divisors, so a zero in either raises. Zero over zero is invalid
    // instead: 0x0, or no height in the picture and none between Oben and Unten.
    const Case cases[] = {
        {0, 240, -1.2, 1.2, messages::kFloatDivideByZero},
        {362, 0, -1.2, 1.2, messages::kFloatDivideByZero},
        {0, 0, -1.2, 1.2, messages::kFloatInvalid},
        {362, 0, 1.0, 1.0, messages::kFloatInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ViewRecord view = created();
        view.Oben = c.oben;
        view.Unten = c.unten;
        try {
            BreiteAnpassen(view, c.w, c.h);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(view.Links, -0.6);
        EXPECT_EQ(view.Rechts, 2.1);
    }
}

TEST(View, FitOverflowRaises) {
    ViewRecord view = created();
    // Unten - Oben would be 2e308, above the largest double of about 1.8e308.
    view.Oben = -1e308;
    view.Unten = 1e308;
    EXPECT_THROW(BreiteAnpassen(view, 1000, 1), Error);
}

TEST(View, ClickMappingInTheDefaultWindow) {
    ViewRecord view = created();
    BreiteAnpassen(view, 362, 240);
    struct Case {
        int32_t X, Y;
        double x, y;
    };
    // X runs from Links towards Rechts and Y from Unten down towards Oben, 0.01 a pixel here. The
    // last pixel stops one step short of the edge: 2.56 - 3.61 = -1.05.
    const Case cases[] = {
        {0, 0, 2.56, 1.2},
        {181, 120, 0.75, 0.0},
        {361, 239, -1.0499999999999998, -1.1900000000000002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "/" << c.Y);
        const PlanePoint p = clickPoint(view, c.X, c.Y, 362, 240);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(View, MouseZoomInTheDefaultWindow) {
    ViewRecord view = created();
    BreiteAnpassen(view, 362, 240);
    struct Case {
        const char* what;
        MouseButton button;
        int32_t X, Y;
        double links, rechts, oben, unten;
    };
    // The new bounds are centred on the clicked point: left halves the extent, right doubles it,
    // middle keeps it. Left at the corner gives 2.56 plus and minus 3.62 / 4, so 3.465 and 1.655.
    const Case cases[] = {
        {"left centre", MouseButton::Left, 181, 120, 1.655, -0.15500000000000003, -0.6, 0.6},
        {"right centre", MouseButton::Right, 181, 120, 4.37, -2.87, -2.4, 2.4},
        {"middle centre", MouseButton::Middle, 181, 120, 2.56, -1.06, -1.2, 1.2},
        {"left corner", MouseButton::Left, 0, 0, 3.465, 1.655, 0.6, 1.7999999999999998},
        {"middle corner", MouseButton::Middle, 0, 0, 4.37, 0.75, 0.0, 2.4},
        {"left far corner", MouseButton::Left, 361, 239, -0.1449999999999998, -1.9549999999999998, -1.79,
         -0.5900000000000002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bounds are returned and the view stays as fitted, which lets all cases share it.
        const Bounds b = mouseZoom(view, c.button, clickPoint(view, c.X, c.Y, 362, 240));
        EXPECT_EQ(b.Links, c.links);
        EXPECT_EQ(b.Rechts, c.rechts);
        EXPECT_EQ(b.Oben, c.oben);
        EXPECT_EQ(b.Unten, c.unten);
    }
}

TEST(View, MouseZoomRaisesBeforeAnythingIsStored) {
    // Zooming out of a region wider than half the range of doubles overflows x + dX.
    ViewRecord view = created();
    view.Links = -1e308;
    view.Rechts = 1e307;
    const ViewRecord before = view;
    try {
        // Doubling puts the new edges 1.1e308 either side of 1e308, and one of them would be
        // 2.1e308.
        mouseZoom(view, MouseButton::Right, {1e308, 0.0});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), messages::kFloatOverflow);
    }
    EXPECT_EQ(view.Links, before.Links);
    EXPECT_EQ(view.Rechts, before.Rechts);
}

TEST(View, MenuZoomsDivideAboutTheOriginAndUndoEachOther) {
    ViewRecord view = created();
    BreiteAnpassen(view, 362, 240);
    const ViewRecord start = view;
    divideBounds(view, 2.0);
    EXPECT_EQ(view.Links, 1.28);
    EXPECT_EQ(view.Rechts, -0.53);
    EXPECT_EQ(view.Oben, -0.6);
    EXPECT_EQ(view.Unten, 0.6);
    // Dividing by 2 and then by 0.5 is exact in binary for these values, so the start comes back
    // without rounding.
    divideBounds(view, 0.5);
    EXPECT_EQ(view.Links, start.Links);
    EXPECT_EQ(view.Rechts, start.Rechts);
    EXPECT_EQ(view.Oben, start.Oben);
    EXPECT_EQ(view.Unten, start.Unten);

    // Each bound is stored as soon as it is divided: an overflow in Oben keeps the new
    // Links and Rechts.
    view.Oben = -1e308;
    EXPECT_THROW(divideBounds(view, 0.5), Error);
    EXPECT_EQ(view.Links, 2 * start.Links);
    EXPECT_EQ(view.Rechts, 2 * start.Rechts);
    EXPECT_EQ(view.Oben, -1e308);
    EXPECT_EQ(view.Unten, start.Unten);
}

}  // namespace
}  // namespace varirid
