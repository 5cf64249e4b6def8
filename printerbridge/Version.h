#pragma once
// Version text the printer library writes into its log banner.
#define PRINTERBRIDGE_VERSION "0.33"
