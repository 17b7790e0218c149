/*
 * Copies the four edges between a view record and a Bounds, leaving the record's other fields as
 * they are.
 */
#include "headless/render_job.h"

namespace varirid {

Bounds viewBounds(const ViewRecord& view) {
    return {.Links = view.Links, .Rechts = view.Rechts, .Oben = view.Oben, .Unten = view.Unten};
}

void setViewBounds(ViewRecord& view, const Bounds& bounds) {
    view.Links = bounds.Links;
    view.Rechts = bounds.Rechts;
    view.Oben = bounds.Oben;
    view.Unten = bounds.Unten;
}

}  // namespace varirid
