#pragma once
// Vectors and colours for widget layout live in the core, shared with the scene's rendering data.

#include "core/Color.h"
