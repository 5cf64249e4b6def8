#pragma once
// The discovery library's text helpers. Comparing, link reading and line reading behave
// exactly as in the printer library, so they are that library's code, not a copy of it.

#include "printerbridge/CGenericFunctions.h"

class CGenericFunctions : public GenericFunctions
{
};
