#pragma once
// The effect-parameter types and the shared enumerations in one include.

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/ParameterDescriptor.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/ParameterValues.h"
