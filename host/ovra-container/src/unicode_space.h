// Kept for the sources of this unit; the declaration is public now.
#pragma once

#include "ovra/unicode_space.h"
