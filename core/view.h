#pragma once

#include <cstdint>
#include <functional>

namespace varirid {

// A view's four bounds, named and ordered as the view record's fields.
struct Bounds {
    double Links;
    double Rechts;
    double Oben;
    double Unten;
};

// Everything that decides what one picture shows. Field names and their order are the
// form's own. Note that Unten is the plane y of the top row and Oben that of the bottom edge.
struct ViewRecord {
    int32_t Tiefe = 0;        // iteration depth
    double Param1 = 0.0;      // factor on the cross term of the imaginary part
    double Param2 = 0.0;      // escape threshold on x*x + y*y
    double Links = 0.0;       // plane x of column 0
    double Rechts = 0.0;      // plane x of column W
    double Oben = 0.0;        // plane y of row H
    double Unten = 0.0;       // plane y of row 0
    bool Onlycalc = false;    // compute every count but write no pixel
    double Dauer = 0.0;       // the seconds of the last pass that ran to its end
    int32_t Skalefaktor = 0;  // colour scale factor

    // The four bounds as one value, and all four stored at once.
    Bounds bounds() const { return {Links, Rechts, Oben, Unten}; }
    void setBounds(const Bounds& b) {
        Links = b.Links;
        Rechts = b.Rechts;
        Oben = b.Oben;
        Unten = b.Unten;
    }
};

// The values a new window starts with. sizePicture runs between the depth and the
// parameters, where the form gives its picture the picture area's size.
void setCreationValues(ViewRecord& view, const std::function<void()>& sizePicture = {});

// Sets the four bounds to the base area and nothing else.
void Grundbereich(ViewRecord& view);

// Fits Links and Rechts to a width x height picture about their midpoint; Oben and Unten stay.
// Raises the floating-point errors of a zero width or height before anything is stored.
void BreiteAnpassen(ViewRecord& view, int32_t width, int32_t height);

struct PlanePoint {
    double x;
    double y;
};

// The plane point under pixel (X, Y) of a width x height picture area, mapped directly
// (divide, multiply, add) as the mouse handler does.
PlanePoint clickPoint(const ViewRecord& view, int32_t X, int32_t Y, int32_t width, int32_t height);

enum class MouseButton { Left, Right, Middle };

// The region a mouse press asks for, centred on the pressed point p: the left button
// halves the width and the height, the right one doubles them, the middle one keeps them.
// Raises the floating-point errors before the caller stores anything.
Bounds mouseZoom(const ViewRecord& view, MouseButton button, PlanePoint p);

// Divides the four bounds by `divisor`, about the origin, storing each as soon as it is
// divided: an error leaves the bounds divided so far.
void divideBounds(ViewRecord& view, double divisor);

}  // namespace varirid
