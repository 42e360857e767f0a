// The quoting of outside text lives with the other text functions every
// layer shares, in platform/pc/quote.h; this name is kept for the code that
// includes it from here.
#pragma once
#include "platform/pc/quote.h"
