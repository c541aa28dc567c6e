// The support libraries' public interface.
#pragma once

#include "support/vrkerror.h"
