// The main program: the console dialog that asks for the real kind, the base
// name and range after range, and tabulates each range into the results file.
#pragma once

void MAIN_ULP();
