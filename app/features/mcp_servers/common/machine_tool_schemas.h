#pragma once

#include "core/mcp/mcp_types.h"

namespace zarn {

// Input properties of the tools both local machine servers offer under the same names, so the model
// sees one contract whichever of them answers.
Json fetchUrlProperties();
Json executeCommandProperties();
Json writeFileProperties();

}  // namespace zarn
