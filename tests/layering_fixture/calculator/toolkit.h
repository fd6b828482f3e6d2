#pragma once

// Qt below the fronts on purpose: the layering check must refuse it.
#include <QString>
