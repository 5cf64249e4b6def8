#pragma once
// Version text the discovery library writes into its log banner and hands to Java.
#define PORTSCOUT_VERSION "0.08"
