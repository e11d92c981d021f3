#include "tabulation/main-ULP-2.h"

// Placeholder until the dialog lands.
void MAIN_ULP() {}
