#pragma once

// A front that draws no picture using the plotting folder, on purpose: the layering check must
// refuse it.
#include "plotting/picture.h"
