/*
 * Sets up, fits and zooms the plane region held in a ViewRecord. Arithmetic on the bounds goes
 * through checked, so where a result is stored decides what an error leaves behind. A pixel
 * becomes a plane point in clickPoint, and mouseZoom builds new bounds around such a point without
 * touching the view.
 */
#include "core/view.h"

#include "core/checked_math.h"
#include "core/defaults.h"

namespace varirid {

void setCreationValues(ViewRecord& view, const std::function<void()>& sizePicture) {
    view.Tiefe = defaults::kTiefe;
    if (sizePicture) sizePicture();
    view.Param1 = defaults::kParam1;
    view.Param2 = defaults::kParam2;
    // Needs Tiefe as its divisor, so the depth must be set first.
    view.Skalefaktor = checked::intDiv(defaults::kSkalefaktorDividend, view.Tiefe);
    Grundbereich(view);
}

void Grundbereich(ViewRecord& view) {
    // Links, Rechts, Oben, Unten.
    view.setBounds({-0.6, 2.1, -1.2, 1.2});
}

void BreiteAnpassen(ViewRecord& view, int32_t width, int32_t height) {
    using namespace checked;
    const double r = div(static_cast<double>(height), static_cast<double>(width));
    const double m = div(add(view.Links, view.Rechts), 2.0);
    // Divided by the ratio first and by 2 second; the rounding shows in the bounds.
    const double h = div(div(sub(view.Oben, view.Unten), r), 2.0);
    view.Links = sub(m, h);
    view.Rechts = add(m, h);
}

PlanePoint clickPoint(const ViewRecord& view, int32_t X, int32_t Y, int32_t width, int32_t height) {
    using namespace checked;
    const double x = add(mul(div(X, static_cast<double>(width)), sub(view.Rechts, view.Links)), view.Links);
    // Oben - Unten is negative for the base area: a quarter of the way down gives 0.25 * -2.4 +
    // 1.2 = 0.6.
    const double y = add(mul(div(Y, static_cast<double>(height)), sub(view.Oben, view.Unten)), view.Unten);
    return {x, y};
}

Bounds mouseZoom(const ViewRecord& view, MouseButton button, PlanePoint p) {
    using namespace checked;
    // Half the new width and height: the old ones divided by 4 (left), 2 (middle) or not at
    // all (right).
    double dX = sub(view.Rechts, view.Links);
    // Taken as Unten - Oben so that Oben stays below Unten in value: a left press at (0, 0) on the
    // base area gives dY = 2.4 / 4 = 0.6, hence Oben -0.6 and Unten 0.6.
    double dY = sub(view.Unten, view.Oben);
    if (button != MouseButton::Right) {
        const double divisor = button == MouseButton::Left ? 4.0 : 2.0;
        dX = div(dX, divisor);
        dY = div(dY, divisor);
    }
    Bounds bounds{};
    bounds.Links = sub(p.x, dX);
    bounds.Rechts = add(p.x, dX);
    bounds.Oben = sub(p.y, dY);
    bounds.Unten = add(p.y, dY);
    return bounds;
}

void divideBounds(ViewRecord& view, double divisor) {
    using checked::div;
    // A caller that needs all four or none must keep a copy of bounds() beforehand.
    view.Links = div(view.Links, divisor);
    view.Rechts = div(view.Rechts, divisor);
    view.Oben = div(view.Oben, divisor);
    view.Unten = div(view.Unten, divisor);
}

}  // namespace varirid
