#pragma once

// The shared pictures reaching into a front that uses them, on purpose: the layering check must
// refuse it.
#include "curve/curve_plot.h"
