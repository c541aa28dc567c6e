// The geodb unit's public interface.
#pragma once

#include "geodb/gdbtypes.h"
#include "geodb/geodatabase.h"
