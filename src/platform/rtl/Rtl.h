// The original run time's numbers, texts and dates, in one include.
#pragma once

#include "ConvertError.h"
#include "Cp1252.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "Numbers.h"
