#include "rt/traceback.h"

namespace rt {

// Placeholder until the stack walk lands: no block.
void append_traceback(std::string&) {}

}  // namespace rt
