// The data window lives with the datasets.
#pragma once

#include "frontend/data/grid_view.hpp"
