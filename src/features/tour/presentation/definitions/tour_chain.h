#pragma once

#include "features/tour/presentation/tour_actions.h"

#include <QString>

#include <vector>

namespace glimmerpad::tour {

// Serving a customer from check-in to the cash button of checkout ("core").
TourDefinition coreFlowTour();
// Today's figures, the Z-report and the close of the till ("closeout").
TourDefinition closeoutTour();
// The menu, the staff and cloud backup ("setup").
TourDefinition setupTour();

// The tours in the order a new user takes them: core, closeout, setup.
std::vector<TourDefinition> tourChain();

// Where a tour starts: "/checkin" for "core" and for an id it does not know, "/reports" for
// "closeout", "/settings" for "setup".
QString tourStartRoute(const QString& tourId);

// The name of a tour in the help centre's list, in the active language.
QString tourListTitle(const QString& tourId);

} // namespace glimmerpad::tour
