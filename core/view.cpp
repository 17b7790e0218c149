#include "view.h"

#include "checked_math.h"

namespace varirid {

void setCreationValues(ViewRecord& view, const std::function<void()>& sizePicture) {
    view.Tiefe = 259;
    if (sizePicture) sizePicture();
    view.Param1 = 2.0;
    view.Param2 = 8.0;
    // 0xF60000, not the 0x1000000 that automatic colours divide.
    view.Skalefaktor = checked::intDiv(0xF60000, view.Tiefe);
    Grundbereich(view);
}

void Grundbereich(ViewRecord& view) {
    view.Links = -0.6;
    view.Rechts = 2.1;
    view.Oben = -1.2;
    view.Unten = 1.2;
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
    const double y = add(mul(div(Y, static_cast<double>(height)), sub(view.Oben, view.Unten)), view.Unten);
    return {x, y};
}

}  // namespace varirid
