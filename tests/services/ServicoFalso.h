#pragma once
// The scripted HTTP double lives with the demo's service simulator.
#include "tools/servicos-sim/ServicoFalso.h"
